// One cell's value as the spreadsheet server's Value2 hands it out, with the
// type that decides how the editor's import treats it.
#pragma once
#include "base/CString.h"

namespace spreadsheet {

struct CellValue {
    enum class Type {
        Empty,   // no value (also a blank cell that only carries formatting)
        Number,  // any number, whole or not
        Text,    // a string, shared, inline or a formula's string result
        Boolean, // TRUE or FALSE (number holds 1 or 0)
        Date,    // a number shown with a date or time format (number holds the serial day)
        Error,   // an error value; text holds its code such as "#DIV/0!"
    };
    Type type = Type::Empty;
    double number = 0;
    CString text;

    static CellValue empty() { return {}; }
    static CellValue ofNumber(double v) { return {Type::Number, v, {}}; }
    static CellValue ofText(CString v) { return {Type::Text, 0, std::move(v)}; }
    static CellValue ofBoolean(bool v) { return {Type::Boolean, v ? 1.0 : 0.0, {}}; }
    static CellValue ofDate(double serial, CString shown = {}) {
        return {Type::Date, serial, std::move(shown)};
    }
    static CellValue ofError(CString code) { return {Type::Error, 0, std::move(code)}; }
};

} // namespace spreadsheet
