// Text encodings: UTF-16 as char16_t (never wchar_t, which is 4 bytes here),
// UTF-8 as the ANSI code page of the profile manager and the control, and the
// Chinese code page of the library editor's text files (GBK, read and written
// as GB18030, its superset, so that no character is lost).
#pragma once
#include "base/Result.h"

#include <string>
#include <string_view>

namespace base {

// Malformed input (bad UTF-8 bytes, lone surrogates) becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Through iconv. Bytes that are not valid in the source encoding fail the
// whole conversion with an error that gives the byte offset.
Result<std::u16string> gbkToUtf16(std::string_view gbk);
Result<std::string> utf16ToGbk(std::u16string_view utf16);

// Any iconv conversion between two named encodings, byte strings both sides.
Result<std::string> convertEncoding(std::string_view bytes, const char* from, const char* to);

} // namespace base
