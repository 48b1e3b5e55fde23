/*
 * Maps a fixed set of Windows error numbers to their English message text, each ending in CR LF,
 * and answers an empty optional for other numbers, so callers must test the result before using
 * it.
 */
#include "process/SystemError.h"

namespace process {

std::optional<std::string> systemErrorText(std::uint32_t code) {
    switch (code) {
    case 0:
        return "The operation completed successfully.\r\n";
    case 2:
        return "The system cannot find the file specified.\r\n";
    case 3:
        return "The system cannot find the path specified.\r\n";
    case 5:
        return "Access is denied.\r\n";
    case 6:
        return "The handle is invalid.\r\n";
    case 8:
        return "Not enough memory resources are available to process this command.\r\n";
    case 11:
        return "An attempt was made to load a program with an incorrect format.\r\n";
    case 31:
        return "A device attached to the system is not functioning.\r\n";
    case 87:
        return "The parameter is incorrect.\r\n";
    case 122:
        return "The data area passed to a system call is too small.\r\n";
    default:
        // The failure numbers that ProcessTest expects in hInstApp need a case above.
        return std::nullopt;
    }
}

} // namespace process
