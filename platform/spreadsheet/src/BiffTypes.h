// What libfreexl does not give exactly in Excel 97-2003 files: booleans and
// error values (it gives both as integers) and formula results (it gives
// none). This reads them straight from the compound file's Workbook stream:
// BOOLERR cells and the results of FORMULA cells (numbers typed by their cell
// format as numbers or dates, texts from the STRING record that follows,
// booleans, errors), per worksheet name. Anything it cannot follow gives an
// empty answer, and libfreexl's values stand.
#pragma once
#include "spreadsheet/CellValue.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace spreadsheet {

using BiffCellTypes = std::map<std::string, std::map<std::pair<int, int>, CellValue>>;

BiffCellTypes readBiffExactTypes(std::string_view file);

} // namespace spreadsheet
