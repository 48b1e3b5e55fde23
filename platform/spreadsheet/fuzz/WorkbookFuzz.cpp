// libFuzzer target for the workbook readers: any bytes open as an Office
// Open XML package (zip, XML parts) or are refused; every sheet of one that
// opens answers its used range and cells. Excel 97-2003 bytes go through the
// reader of exact cell types and the decoder of what the isolated libfreexl
// hands back, not through libfreexl itself: its known faults would end the
// child process it runs in, and the child, a copy of the fuzzer, would
// report them as findings of this target.
#include "BiffTypes.h"
#include "WorkbookImpl.h"

#include "spreadsheet/Workbook.h"
#include "testing/FuzzInput.h"

#include <algorithm>

using namespace spreadsheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)readBiffExactTypes(bytes);
    {
        // The answer format of the isolated reader, decoded from any bytes.
        Workbook::Impl book;
        (void)decodeBiffSheets(book, bytes, "input.xls", {});
    }
    if (bytes.substr(0, 8) == std::string_view("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8))
        return 0;
    auto opened = Workbook::open(testing_support::fuzzInputFile(data, size, "input.xlsx"));
    if (!opened)
        return 0;
    Workbook& book = opened.value();
    for (int s = 0; s < book.sheetCount(); ++s) {
        (void)book.sheetName(s);
        auto range = book.usedRange(s);
        if (!range)
            continue;
        const int columns = std::min(range.value().columnCount, 64);
        auto last = book.lastRow(s, columns);
        const int rows = std::min({range.value().rowCount, last ? last.value() : 0, 256});
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c)
                (void)book.cell(s, r, c);
    }
    // Writing back into the package it came from, in memory only.
    if (book.canSave() && book.sheetCount() > 0)
        (void)book.setCell(0, 1, 1, CString(u"x"));
    return 0;
}
