/*
 * Turns a '|'-separated filter string into entries of a description and its patterns, and tests
 * file names against them. parse cuts the text twice with split, first at '|' and then at ';'.
 * matches runs one entry's patterns through wildcardMatchNoCase until one fits. caseFreeGlob
 * rewrites a pattern for a matcher that minds letter case.
 */
#include "ui/FileFilter.h"

#include <cctype>

namespace ui {
namespace {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // "<=" lets a separator at the very end yield a last empty part, and empty text yield one
    // empty part.
    while (start <= text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            break;
        }
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

FileFilter FileFilter::parse(std::string_view text) {
    FileFilter filter;
    const std::vector<std::string> parts = split(text, '|');
    // Parts are taken in pairs, so a last description without patterns is dropped.
    // "Text|*.txt;*.log||" gives one entry with two patterns, then the empty third part stops the
    // loop.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break; // "||" ends the list
        FilterEntry entry;
        entry.description = parts[i];
        for (std::string& p : split(parts[i + 1], ';'))
            if (!p.empty())
                entry.patterns.push_back(std::move(p));
        filter.m_entries.push_back(std::move(entry));
    }
    return filter;
}

bool FileFilter::matches(std::size_t index, std::string_view name) const {
    if (index >= m_entries.size())
        return false;
    for (const std::string& p : m_entries[index].patterns)
        if (wildcardMatchNoCase(p, name))
            return true;
    return false;
}

// "*.txt" becomes "*.[tT][xX][tT]".
std::string FileFilter::caseFreeGlob(std::string_view pattern) {
    std::string out;
    for (char c : pattern) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            out += '[';
            out += lower(c);
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

bool wildcardMatchNoCase(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            // mark is where the text taken by the latest '*' ends. After a mismatch the '*' takes
            // one more character: with "*.txt" and "a.TXT", '.' fails on 'a', mark moves to 1 and
            // the rest fits.
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace ui
