#include "NumberFormats.h"

#include <cctype>
#include <string>

namespace spreadsheet {

bool builtinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A format code shows a date or time when, outside quoted text, escaped
// characters and [colour] brackets, its first section holds d, m, y, h or s.
bool dateFormatCode(std::string_view code) {
    std::string plain;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';')
            break;
        if (c == '"') {
            while (++i < code.size() && code[i] != '"') {
            }
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const size_t end = code.find(']', i);
            const std::string_view inside =
                code.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1);
            if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's' ||
                                    inside[0] == 'H' || inside[0] == 'M' || inside[0] == 'S'))
                return true; // elapsed time
            if (end == std::string_view::npos)
                break;
            i = end;
        } else {
            plain += char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    for (size_t at; (at = plain.find("general")) != std::string::npos;)
        plain.erase(at, 7);
    return plain.find_first_of("dmyhs") != std::string::npos;
}

} // namespace spreadsheet
