/*
 * Loads strings by number, fills their placeholders and converts letter case and line breaks.
 * FormatString chains the first two: it loads the text and passes it to FormatText, which builds
 * the result in one pass. The functions share no state and return new strings.
 */
#include "roamset/AppText.h"

#include "resources/ResourceModule.h"

#include <algorithm>
#include <cctype>

std::string LoadResString(unsigned id) {
    return resources::LoadString(id);
}

std::string FormatText(const std::string& format, std::initializer_list<std::string> arguments) {
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                // A "%s" without an argument left becomes nothing, and surplus arguments are
                // ignored.
                if (next != arguments.end())
                    out += *next++;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        // Other percent signs stay as they are, such as the "% " in string 115 or one at the end
        // of a text.
        out += format[i];
    }
    return out;
}

std::string FormatString(unsigned id, std::initializer_list<std::string> arguments) {
    return FormatText(LoadResString(id), arguments);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    // Comparing sizes first keeps std::equal from reading past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ToLower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string CrLfToLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

std::string LfToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An existing CR LF isn't doubled: "a\r\nb\n" becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}
