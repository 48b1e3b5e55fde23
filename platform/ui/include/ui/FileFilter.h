// The open-file dialog's filter text, "desc|*.A;*.B|desc2|*.C||", parsed into
// named pattern lists. Patterns match file names without regard to letter
// case, as the system's file dialog does.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct FilterEntry {
    std::string description;
    std::vector<std::string> patterns; // "*.DWG"
};

class FileFilter {
public:
    // A text without "|" gives no entries; a trailing "||" ends the list.
    static FileFilter parse(std::string_view text);
    const std::vector<FilterEntry>& entries() const { return m_entries; }
    // Whether name (no folder) matches a pattern of entry index.
    bool matches(std::size_t index, std::string_view name) const;
    // Glob patterns that match in any letter case: "*.DWG" -> "*.[dD][wW][gG]".
    static std::string caseFreeGlob(std::string_view pattern);

private:
    std::vector<FilterEntry> m_entries;
};

// Matches ? and * (no classes), ignoring ASCII letter case.
bool wildcardMatchNoCase(std::string_view pattern, std::string_view name);

} // namespace ui
