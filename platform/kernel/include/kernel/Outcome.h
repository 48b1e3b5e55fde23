// Outcomes of kernel API calls, the error numbers with their message texts,
// and the kernel's error routine.
#pragma once
#include <exception>
#include <string>

namespace kernel {

// Error numbers, grouped by module; stable, never renumbered.
namespace err {
constexpr int None = 0;
// API module
constexpr int ApiFailed = 1000; // generic failure of an API call or block
constexpr int NullArgument = 1001;
constexpr int InvalidArgument = 1002;
constexpr int NotAlive = 1003; // entity deleted, or not part of the given body
constexpr int NotSupported = 1004;
constexpr int EngineFailure = 1005;
constexpr int OutOfMemory = 1006;
constexpr int ComponentRefused = 1007;
constexpr int WrongEntityType = 1008;
// construction
constexpr int ZeroVector = 2000;
constexpr int CoincidentPoints = 2001;
constexpr int DegenerateEllipse = 2002;
constexpr int BadSplineData = 2003;
constexpr int BadTopology = 2004;
constexpr int WireNotClosed = 2005;
constexpr int WireSelfIntersects = 2006;
constexpr int NotPlanar = 2007;
// save and restore
constexpr int ReadError = 3000;
constexpr int UnexpectedEnd = 3001;
constexpr int BadToken = 3002;
constexpr int BadPointer = 3003;
constexpr int UnknownRecord = 3004;
constexpr int UnsupportedVersion = 3005;
constexpr int WriteFailed = 3006;
constexpr int BadRecord = 3007;
constexpr int FileOpen = 3008;
constexpr int TooLarge = 3009;
// transforms
constexpr int SingularTransform = 5000;
constexpr int NonSimilarity = 5001;
// options and settings
constexpr int UnknownOption = 6000;
constexpr int BadOptionValue = 6001;
// entity check
constexpr int CheckFailed = 7000;
// geometric check of a body (the first problem found names the number)
constexpr int BodyInvalid = 7001;
constexpr int ShellNotClosed = 7002;
constexpr int NoPositiveVolume = 7003;
constexpr int FacesInward = 7004;
constexpr int OffGeometry = 7005;
constexpr int SelfIntersects = 7006;
constexpr int EdgeCurvesDisagree = 7007;
} // namespace err

// Message text of an error number; never fails ("no error" for 0,
// "unknown error <n>" for numbers outside the table).
std::string errorText(int code);

// Result of every API call: ok, or an error number. A failed outcome may carry
// a detail text (which record, which token) beside the table's message.
class outcome {
public:
    outcome() = default;
    explicit outcome(int errorNumber, std::string detail = {})
        : m_error(errorNumber), m_detail(std::move(detail)) {}

    bool ok() const { return m_error == 0; }
    int error_number() const { return m_error; }
    // The table text, followed by ": detail" when there is one.
    std::string message() const;
    const std::string& detail() const { return m_detail; }

private:
    int m_error = 0;
    std::string m_detail;
};

// What kernel code throws on a failure; API calls and blocks turn it into a
// failed outcome, so it never leaves the kernel through an API call.
class KernelError : public std::exception {
public:
    explicit KernelError(int code, std::string detail = {});
    int code() const { return m_code; }
    const std::string& detail() const { return m_detail; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_code;
    std::string m_detail;
    std::string m_what;
};

// The kernel's error routine: raises a KernelError with the code. Streams and
// other code called by the kernel use it to end the running API call.
[[noreturn]] void sys_error(int code, const std::string& detail = {});

} // namespace kernel
