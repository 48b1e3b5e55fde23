// The in-memory form of the registry: a key with its values (in the order
// they were first set) and its sub-keys (sorted without regard to case).
// Names compare by ASCII case folding and keep their first spelling.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace registry {

// The one case folding used for every name comparison: ASCII letters only.
std::string foldName(std::string_view name);
bool sameName(std::string_view a, std::string_view b);

struct Value {
    std::string name;
    std::uint32_t type = 0;
    std::string data; // raw bytes; strings are UTF-8 with their NUL
};

class Key {
public:
    Key() = default;
    explicit Key(std::string name) : m_name(std::move(name)) {}
    Key(const Key& other);
    Key(Key&&) = default;
    Key& operator=(const Key&) = delete;

    const std::string& name() const { return m_name; }

    const std::vector<Value>& values() const { return m_values; }
    const Value* findValue(std::string_view name) const;
    // Replaces the data and type of an existing value (keeping its spelling
    // and place) or appends a new one.
    void setValue(std::string_view name, std::uint32_t type, std::string data);
    bool deleteValue(std::string_view name);

    // Folded name -> sub-key.
    const std::map<std::string, std::unique_ptr<Key>>& children() const { return m_children; }
    const Key* findChild(std::string_view name) const;
    Key* findChild(std::string_view name);
    // The sub-key of that name, created when missing; created tells which.
    Key& child(std::string_view name, bool* created = nullptr);
    bool removeChild(std::string_view name);
    // Gives a sub-key another name, keeping everything inside it; false when
    // it is missing or another sub-key already has the new name.
    bool renameChild(std::string_view name, std::string_view newName);
    void clear();

    // Number of keys and values below and including this key.
    std::size_t countKeys() const;
    std::size_t countValues() const;

private:
    std::string m_name;
    std::vector<Value> m_values;
    std::unordered_map<std::string, std::size_t> m_valueIndex; // folded name -> index
    std::map<std::string, std::unique_ptr<Key>> m_children;
};

bool operator==(const Key& a, const Key& b); // same names (exact), values and sub-keys

} // namespace registry
