/*
 * Holds what the DAO objects have in common: name comparison, the state of the open database and
 * the keys of its unique indexes. The mode decides where hasTable looks, in the builder for a
 * database being created and in the reader for an opened file. For duplicate checks, keySet turns
 * the rows of a table into byte strings with encodeKey and keeps them per index, while save writes
 * the builder's content to an AtomicFile.
 */
#include "DaoState.h"

#include <cctype>

CDaoException::CDaoException(long errorCode, std::string description)
    : m_errorCode(errorCode), m_description(std::move(description)) {}

namespace jet {

void throwDao(long code, std::string text) {
    throw CDaoException(code, std::move(text));
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {
char16_t fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
} // namespace

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool sameName(std::u16string_view a, const char16_t* b) {
    size_t i = 0;
    // The terminator is tested before the letters, so nothing behind the end of b is read; a
    // longer b fails at the last line.
    for (; i < a.size(); ++i)
        if (b[i] == 0 || (a[i] != b[i] && fold(a[i]) != fold(b[i])))
            return false;
    return b[i] == 0;
}

TableBuilder* DaoState::builderTable(std::string_view name) {
    if (!builder)
        return nullptr;
    for (auto& t : builder->tables())
        if (sameName(t.schema().name, name))
            return &t;
    return nullptr;
}

bool DaoState::hasTable(std::string_view name) const {
    if (mode == DaoMode::Created) {
        for (auto& t : builder->tables())
            if (sameName(t.schema().name, name))
                return true;
        return false;
    }
    if (mode == DaoMode::Opened)
        for (const auto& n : reader->tableNames(true))
            if (sameName(n, name))
                return true;
    return false;
}

void DaoState::requireOpen() const {
    if (mode == DaoMode::Closed)
        throwDao(err::NotOpen, "Object is invalid or not set.");
}

void DaoState::save() {
    // Moving from an optional leaves it engaged, hence the reset. With out emptied before anything
    // can fail, a later save makes a new file instead of reusing a spent one.
    std::optional<files::AtomicFile> file = std::move(out);
    out.reset();
    if (!file) {
        auto made = files::AtomicFile::create(path);
        if (!made)
            throwDao(err::ResourcesExceeded, made.error().text);
        file.emplace(std::move(made.value()));
    }
    auto s = builder->save(*file);
    if (!s)
        throwDao(err::ResourcesExceeded, s.error().text);
    dirty = false;
}

std::string encodeKey(const Table& t, const Index& index, const std::vector<Value>& row, bool& hasNull) {
    std::string key;
    hasNull = false;
    for (int c : index.columns) {
        const Value& v = row[size_t(c)];
        // The variant's index keeps the kinds apart: integer 1 and double 1.0 start with 1 and 2.
        key.push_back(char(v.index()));
        if (auto i = std::get_if<int64_t>(&v))
            key.append(reinterpret_cast<const char*>(i), sizeof *i);
        else if (auto d = std::get_if<double>(&v))
            key.append(reinterpret_cast<const char*>(d), sizeof *d);
        else if (auto s = std::get_if<std::u16string>(&v)) {
            // Jet compares text keys without regard to ASCII case.
            for (char16_t ch : *s) {
                char16_t f = (ch < 0x80) ? char16_t(std::tolower(int(ch))) : ch;
                key.append(reinterpret_cast<const char*>(&f), 2);
            }
        } else if (auto b = std::get_if<Bytes>(&v))
            key.append(b->begin(), b->end());
        else
            hasNull = true;
        key.push_back('\x1f');
    }
    return key;
}

bool uniqueByItself(const Table& t, const Index& index) {
    for (int c : index.columns)
        if (t.columns[size_t(c)].autoIncrement)
            return true;
    return false;
}

// The rows are encoded on the first call for a table and index. Later calls return the same set
// without looking at the rows, so the key of a row added since is present only if the caller
// inserted it.
std::set<std::string>& DaoState::keySet(const TableBuilder& t, size_t index) {
    auto k = std::make_pair(&t, index);
    auto it = keys.find(k);
    if (it != keys.end())
        return it->second;
    auto& set = keys[k];
    const Table& schema = t.schema();
    for (size_t r = 0; r < t.rowCount(); ++r) {
        bool hasNull = false;
        std::string key = encodeKey(schema, schema.indexes[index], t.row(r), hasNull);
        // Keys with a NULL part stay out, so rows holding NULL do not clash with each other.
        if (!hasNull)
            set.insert(std::move(key));
    }
    return set;
}

} // namespace jet
