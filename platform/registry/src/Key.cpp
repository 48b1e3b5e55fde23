/*
 * Implements one node of the registry tree: its values in the order they were added, an index from
 * folded value name to position in that list, and sub-keys owned through a map on folded name.
 * Lookups fold the name first, while the given spelling is kept for output. The list and the index
 * must change together, since a stale position would make findValue return another value. Copying
 * a key copies its whole subtree, so a change can be tried on a copy and dropped.
 */
#include "registry/Key.h"

namespace registry {

// Folds A to Z and leaves other bytes alone, so UTF-8 sequences stay whole: "Ab" becomes "ab", but
// an accented capital and its small letter remain different names.
std::string foldName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Must agree with foldName on which names are equal; it compares in place to spare two folded
// copies.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

Key::Key(const Key& other)
    : m_name(other.m_name), m_values(other.m_values), m_valueIndex(other.m_valueIndex) {
    for (const auto& [folded, child] : other.m_children)
        m_children.emplace(folded, std::make_unique<Key>(*child));
}

const Value* Key::findValue(std::string_view name) const {
    auto it = m_valueIndex.find(foldName(name));
    return it == m_valueIndex.end() ? nullptr : &m_values[it->second];
}

// A new value goes to the end; setting an existing one in another case keeps its place and first
// spelling.
void Key::setValue(std::string_view name, std::uint32_t type, std::string data) {
    auto [it, inserted] = m_valueIndex.emplace(foldName(name), m_values.size());
    if (inserted) {
        m_values.push_back(Value{std::string(name), type, std::move(data)});
        return;
    }
    Value& v = m_values[it->second];
    v.type = type;
    v.data = std::move(data);
}

bool Key::deleteValue(std::string_view name) {
    auto it = m_valueIndex.find(foldName(name));
    if (it == m_valueIndex.end())
        return false;
    const std::size_t index = it->second;
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(index));
    m_valueIndex.erase(it);
    // Values behind the erased one have moved down by one: of positions 0, 1 and 2, deleting 1
    // leaves the last at 1.
    for (auto& [folded, i] : m_valueIndex)
        if (i > index)
            --i;
    return true;
}

const Key* Key::findChild(std::string_view name) const {
    auto it = m_children.find(foldName(name));
    return it == m_children.end() ? nullptr : it->second.get();
}

Key* Key::findChild(std::string_view name) {
    auto it = m_children.find(foldName(name));
    return it == m_children.end() ? nullptr : it->second.get();
}

Key& Key::child(std::string_view name, bool* created) {
    auto [it, inserted] = m_children.try_emplace(foldName(name));
    if (inserted)
        it->second = std::make_unique<Key>(std::string(name));
    if (created)
        *created = inserted;
    return *it->second;
}

bool Key::removeChild(std::string_view name) {
    return m_children.erase(foldName(name)) > 0;
}

bool Key::renameChild(std::string_view name, std::string_view newName) {
    auto it = m_children.find(foldName(name));
    if (it == m_children.end())
        return false;
    const std::string newFolded = foldName(newName);
    if (newFolded != it->first) {
        if (m_children.count(newFolded))
            return false;
        // Moving the map node keeps the Key object and its subtree in place, so pointers to them
        // stay valid.
        auto node = m_children.extract(it);
        node.key() = newFolded;
        it = m_children.insert(std::move(node)).position;
    }
    it->second->m_name = std::string(newName);
    return true;
}

void Key::clear() {
    m_values.clear();
    m_valueIndex.clear();
    m_children.clear();
}

std::size_t Key::countKeys() const {
    std::size_t n = 1;
    for (const auto& [folded, child] : m_children)
        n += child->countKeys();
    return n;
}

std::size_t Key::countValues() const {
    std::size_t n = m_values.size();
    for (const auto& [folded, child] : m_children)
        n += child->countValues();
    return n;
}

// Stricter than lookup: the spelling of names and the order of values count too.
bool operator==(const Key& a, const Key& b) {
    if (a.name() != b.name() || a.values().size() != b.values().size() ||
        a.children().size() != b.children().size())
        return false;
    for (std::size_t i = 0; i < a.values().size(); ++i) {
        const Value& x = a.values()[i];
        const Value& y = b.values()[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data)
            return false;
    }
    auto ia = a.children().begin();
    auto ib = b.children().begin();
    for (; ia != a.children().end(); ++ia, ++ib)
        if (ia->first != ib->first || !(*ia->second == *ib->second))
            return false;
    return true;
}

} // namespace registry
