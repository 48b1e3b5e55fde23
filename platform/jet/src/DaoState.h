// What the DAO objects share behind their headers: the open database (one
// being written, or a reader), the table definitions and recordsets.
#pragma once
#include "DatabaseBuilder.h"
#include "JetModel.h"
#include "JetReader.h"

#include "jet/CDaoException.h"

#include "files/AtomicFile.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace jet {

// Engine error numbers and their texts.
namespace err {
constexpr long DuplicateKey = 3022;
constexpr long NullKey = 3058;
constexpr long TableExists = 3010;
constexpr long NoCurrentRecord = 3021;
constexpr long UpdateWithoutAddNew = 3020;
constexpr long FileNotFound = 3024;
constexpr long ReadOnly = 3027;
constexpr long ResourcesExceeded = 3035;
constexpr long InvalidFieldSize = 3047;
constexpr long InvalidName = 3125;
constexpr long FieldTooSmall = 3163;
constexpr long FieldNotUpdatable = 3164;
constexpr long DuplicateField = 3191;
constexpr long DatabaseExists = 3204;
constexpr long InvalidFieldType = 3259;
constexpr long NoFields = 3264;
constexpr long ItemNotFound = 3265;
constexpr long PrimaryKeyExists = 3283;
constexpr long IndexExists = 3284;
constexpr long BadFormat = 3343;
constexpr long TableNotFound = 3371;
constexpr long ConversionError = 3421;
constexpr long NotOpen = 3420;
constexpr long InvalidArgument = 3001;
} // namespace err

[[noreturn]] void throwDao(long code, std::string text);

// As Jet compares names: ASCII case folded.
bool sameName(std::string_view a, std::string_view b);
bool sameName(std::u16string_view a, std::u16string_view b);
// The same for a NUL-terminated name, which is not measured first.
bool sameName(std::u16string_view a, const char16_t* b);

enum class DaoMode { Closed, Created, Opened };

struct DaoState {
    DaoMode mode = DaoMode::Closed;
    std::filesystem::path path;
    std::unique_ptr<DatabaseBuilder> builder; // a created database
    std::unique_ptr<FileReader> reader;       // an opened one
    bool dirty = false;                       // changes the file does not have yet
    // The file the next save goes to, when the caller handed one; otherwise
    // each save makes its own beside path.
    std::optional<files::AtomicFile> out;
    bool writeOnClose = true;
    // Keys already in each unique index that its rows do not keep unique by
    // themselves: (table, index) -> encoded keys.
    std::map<std::pair<const TableBuilder*, size_t>, std::set<std::string>> keys;

    TableBuilder* builderTable(std::string_view name);
    bool hasTable(std::string_view name) const;
    void save(); // throws CDaoException; clears dirty; uses up out
    void requireOpen() const;
    std::set<std::string>& keySet(const TableBuilder& t, size_t index);
};

std::string encodeKey(const Table& t, const Index& index, const std::vector<Value>& row, bool& hasNull);
// An index over an auto-increment column: every row's key is new and never
// NULL, so there is nothing to check.
bool uniqueByItself(const Table& t, const Index& index);

struct TableDefState {
    Table pending;
    bool creating = false;
    bool open = false;
    TableBuilder* table = nullptr; // appended or opened table being written
    std::string fileTable;         // or the name of a table in a read-only file
};

} // namespace jet
