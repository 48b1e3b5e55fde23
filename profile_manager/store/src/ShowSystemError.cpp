/*
 * Joins an optional prefix and the system's text for an error code, then hands the message to the
 * installed handler, or prints it to stderr while none is set.
 */
#include "roamset/ShowSystemError.h"

#include "process/SystemError.h"

#include <cstdio>

namespace {

SystemErrorHandler& handler() {
    static SystemErrorHandler h;
    return h;
}

} // namespace

void ShowSystemError(std::uint32_t code, const char* prefix) {
    std::string message = prefix ? prefix : "";
    if (auto text = process::systemErrorText(code))
        message += *text;
    else
        message += "\n<No system message defined>";
    if (handler())
        handler()(message, "Roamset");
    else
        std::fprintf(stderr, "Roamset: %s\n", message.c_str());
}

void SetSystemErrorHandler(SystemErrorHandler h) {
    handler() = std::move(h);
}
