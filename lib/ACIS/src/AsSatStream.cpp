/*
 * Turns kernel bodies into SAT text and back through an in-memory stream whose fixed written form
 * both directions share. Saving writes one body and hands the caller a heap buffer; restoring
 * parses an entity's text and wraps the single body it finds in a new CAsObj. The two report
 * failure differently: saving lets a failed check or outcome propagate, while restoring catches
 * every exception and returns null.
 */
#include "ACIS/AsSatStream.h"

#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsObject.h"
#include "ACIS/CAsViewer.h"

#include <kernel/Allocator.h>
#include <kernel/EntityList.h>
#include <kernel/Outcome.h>
#include <kernel/Sat.h>
#include <kernel/Topology.h>

#include <cstring>

namespace {

// The channel's written form is fixed; unnamed enumeration values are
// written as numbers, which read back.
constexpr kernel::SatTextOptions kChannelForm{.doubleDigits = 15,
                                              .floatDigits = 6,
                                              .lineEnd = "\r\n",
                                              .stringEndsLine = true,
                                              .unnamedEnumAsNumber = true,
                                              .strict = true};

} // namespace

CAsSatStream::CAsSatStream() : kernel::SatTextStream(kChannelForm) {}

CAsSatStream::CAsSatStream(const char* text, std::size_t length)
    : kernel::SatTextStream(std::string_view(text, length), kChannelForm) {}

CAsSatStream::~CAsSatStream() = default;

// The caller owns the returned array and must free it with delete[]; length may be null.
char* saveBodyToSat(kernel::BODY* body, std::size_t* length) {
    if (!body)
        failBridgeCheck();
    CAsSatStream stream;
    kernel::ENTITY_LIST list;
    list.add(body);
    checkOutcome(kernel::api_save_entity_list_file(&stream, list));
    // The terminator goes through the stream, so text.size() counts it: ten characters of text
    // give an eleven-byte buffer and a reported length of 10.
    stream.writeChar(0);
    const std::string& text = stream.written();
    char* buffer = new char[text.size()];
    std::memcpy(buffer, text.data(), text.size());
    if (length)
        *length = text.size() - 1;
    return buffer;
}

CAsObj* CAsViewer::restoreFromSat(const CDbAcisEntityData& entity) {
    lastErrorCode = 0;
    try {
        const std::string& text = entity.getSat();
        if (text.empty())
            return nullptr;
        CAsSatStream stream(text.data(), text.size());
        kernel::ENTITY_LIST list;
        kernel::outcome result = kernel::api_restore_entity_list_file(&stream, list);
        checkOutcome(result);
        if (list.count() == 1 && kernel::is_BODY(list[0])) {
            // The holder destroys the body if constructing CAsObj throws; it lets go only once the
            // object exists.
            TAutoPtr<kernel::BODY, CDeleteEntity> body(static_cast<kernel::BODY*>(list[0]));
            auto* object = new CAsObj(body.get());
            body.release();
            return object;
        }
        // Anything but one body is refused; what was restored goes.
        for (kernel::ENTITY* e : list)
            CDeleteEntity::destroyQuiet(e);
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}
