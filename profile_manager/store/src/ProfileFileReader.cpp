#include "ProfileFileReader.h"

ProfileFileReader::ProfileFileReader(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {
    if (!m_file)
        return;
    unsigned char head[1014];
    const std::size_t n = std::fread(head, 1, sizeof head, m_file.get());
    // The byte-order mark is trusted before the statistics: text of mostly
    // non-ASCII characters (Chinese, say) has few units with a zero high
    // byte and would pass for 8-bit text.
    const bool bom = n >= 2 && head[0] == 0xFF && head[1] == 0xFE;
    int flags = process::IS_TEXT_UNICODE_STATISTICS;
    const bool unicode = bom || process::IsTextUnicode(head, static_cast<int>(n), &flags);
    // Skip the mark only when there is one: a UTF-16 file without it would
    // otherwise lose its first character.
    std::fseek(m_file.get(), bom ? 2 : 0, SEEK_SET);
    m_reader = std::make_unique<process::LineReader>(m_file.get(), unicode ? process::TextEncoding::Utf16le
                                                                           : process::TextEncoding::Ansi);
}

bool ProfileFileReader::next(std::string& line) {
    return m_reader && m_reader->next(line);
}
