#include "kernel/Outcome.h"

#include <string>

namespace kernel {
namespace {

struct Message {
    int code;
    const char* text;
};

constexpr Message kMessages[] = {
    {err::None, "no error"},
    {err::ApiFailed, "API failed"},
    {err::NullArgument, "null argument"},
    {err::InvalidArgument, "invalid argument"},
    {err::NotAlive, "entity is not alive or not in this body"},
    {err::NotSupported, "not supported"},
    {err::EngineFailure, "internal geometry engine failure"},
    {err::OutOfMemory, "out of memory"},
    {err::ComponentRefused, "component refused to start"},
    {err::WrongEntityType, "wrong entity type"},
    {err::ZeroVector, "zero-length vector"},
    {err::CoincidentPoints, "coincident points"},
    {err::DegenerateEllipse, "degenerate ellipse"},
    {err::BadSplineData, "bad spline data"},
    {err::BadTopology, "bad topology"},
    {err::WireNotClosed, "wire is not closed"},
    {err::WireSelfIntersects, "wire intersects itself"},
    {err::NotPlanar, "wire is not planar"},
    {err::ReadError, "SAT read error"},
    {err::UnexpectedEnd, "unexpected end of SAT data"},
    {err::BadToken, "bad token in SAT data"},
    {err::BadPointer, "bad pointer index in SAT data"},
    {err::UnknownRecord, "unknown record type in SAT data"},
    {err::UnsupportedVersion, "unsupported save version"},
    {err::WriteFailed, "SAT write failed"},
    {err::BadRecord, "bad record in SAT data"},
    {err::FileOpen, "file could not be opened"},
    {err::TooLarge, "count too large in SAT data"},
    {err::SingularTransform, "singular transform"},
    {err::NonSimilarity, "non-similarity transform not supported"},
    {err::UnknownOption, "unknown option"},
    {err::BadOptionValue, "bad option value"},
    {err::CheckFailed, "entity check found problems"},
    {err::BodyInvalid, "body fails the geometric check"},
    {err::ShellNotClosed, "shell of a solid is not closed"},
    {err::NoPositiveVolume, "solid does not enclose a positive volume"},
    {err::FacesInward, "faces of a solid face inwards"},
    {err::OffGeometry, "vertex or edge lies off its curve or surface"},
    {err::SelfIntersects, "body intersects itself"},
    {err::EdgeCurvesDisagree, "an edge's curves on its faces do not follow its own curve"},
};

} // namespace

std::string errorText(int code) {
    for (const Message& m : kMessages)
        if (m.code == code)
            return m.text;
    return "unknown error " + std::to_string(code);
}

// InvalidArgument with the detail "component" reads "invalid argument: component"; with no detail
// the colon is left out too.
std::string outcome::message() const {
    std::string text = errorText(m_error);
    if (!m_detail.empty())
        text += ": " + m_detail;
    return text;
}

// By the time the body runs, detail has been moved from, so the body must read m_detail.
KernelError::KernelError(int code, std::string detail)
    : m_code(code), m_detail(std::move(detail)), m_what(errorText(code)) {
    if (!m_detail.empty())
        m_what += ": " + m_detail;
}

// Does not return, so code after a call can rely on the tested condition.
void sys_error(int code, const std::string& detail) {
    throw KernelError(code, detail);
}

} // namespace kernel
