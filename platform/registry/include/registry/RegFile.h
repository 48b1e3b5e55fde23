// The text format of registry files: the export and import format of regedit
// ("Windows Registry Editor Version 5.00" or "REGEDIT4") and, in a lossless
// flavour, the store file itself.
#pragma once
#include "base/Result.h"
#include "registry/Key.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace registry::regfile {

enum class Header {
    Version5, // hex(1), hex(2) and hex(7) payloads are UTF-16LE
    Regedit4, // those payloads are 8-bit text
};

struct Operation {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    std::string keyPath; // full path as written, hive included
    std::string valueName;
    std::uint32_t type = 0;
    std::string data;
    int line = 0; // 1-based line of the file, for messages
};

struct ParsedFile {
    Header header = Header::Version5;
    std::vector<Operation> operations;
};

// Who wrote the file: the store itself (lossless: text is UTF-8 and string
// payloads are kept byte for byte) or anyone else (imports).
enum class Reading { Import, Store };

// Parses a registry file. The encoding comes from the byte-order mark:
// FF FE is UTF-16LE, EF BB BF or none is 8-bit text. On import, 8-bit text
// (the whole file, and each hex(1), hex(2) and hex(7) payload of a REGEDIT4
// file) is UTF-8 when it is valid UTF-8 and GB18030 otherwise; bytes that
// are neither fail. The store's own file must be UTF-8.
// Line ends are read as text (CR LF becomes LF), so "\r\r\n" inside a quoted
// string reads as "\r\n". Any line that is not a header, comment, key,
// value or blank line fails the whole file with its line number, as does a
// key more than 512 levels deep or a value name over 16,383 characters.
base::Result<ParsedFile> parse(std::string_view fileBytes, Reading reading = Reading::Import);

// Splits "HKEY_CURRENT_USER\a\b" into the path below HKEY_CURRENT_USER
// ({"a", "b"}); HKEY_CLASSES_ROOT maps to Software\Classes. Other hives,
// empty components, names over 255 bytes and more than 512 levels fail.
base::Result<std::vector<std::string>> splitKeyPath(std::string_view fullPath);

// Applies the operations to hkcu in file order; fails (leaving hkcu partly
// changed: run it on a copy) on an invalid key path.
base::Status apply(const ParsedFile& file, Key& hkcu);

// regedit's export of key and its sub-keys, the top key written as topPath:
// UTF-16LE with byte-order mark, CR LF, version 5.00 header.
std::string exportUtf16(const Key& key, std::string_view topPath);

// The same export as UTF-8 text with CR LF (what exportUtf16 encodes).
std::string exportText(const Key& key, std::string_view topPath);

// The store file's flavour: UTF-8, LF, REGEDIT4 header, and any string that
// would not come back byte for byte from a quoted form written as hex(1).
std::string storeText(const Key& hkcu);

} // namespace registry::regfile
