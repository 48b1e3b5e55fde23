// Which number formats show dates or times: the built-in format numbers and
// the format codes of both file formats.
#pragma once
#include <string_view>

namespace spreadsheet {

bool builtinDateFormat(int id);
bool dateFormatCode(std::string_view code);

} // namespace spreadsheet
