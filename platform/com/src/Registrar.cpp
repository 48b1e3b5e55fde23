/*
 * Runs registration scripts, which are nested blocks of keys and values under HKCR or HKCU. Parser
 * first turns the whole text into Node trees, filling in the %name% replacements on the way, and
 * after that a registry transaction is opened. Registering walks the trees with apply, from parent
 * to child; unregistering walks them with remove, which goes down first and deletes on the way
 * back. An error ends the run before the commit, and registerScript boils it down to an HRESULT.
 */
#include "com/Registrar.h"

#include "RegKey.h"

#include <cctype>
#include <memory>

namespace com {

namespace {

// ForceRemove deletes the key with its subtree, both before registering and on unregistering.
// NoRemove keeps the key on unregistering. Delete removes it on registering and does nothing on
// unregistering.
enum class Flag { Normal, ForceRemove, NoRemove, Delete };

// The type is s for a string, d for a DWORD or b for hex bytes. The text is converted when
// setValue writes it, so a bad number shows up after parsing, inside the transaction.
struct ScriptValue {
    char type = 's';
    std::string text;
};

// One key with its values and subkeys. In the node of a root key the name stays empty, as the HKEY
// travels beside it.
struct Node {
    std::string name;
    Flag flag = Flag::Normal;
    // Tells a key without a default value from one whose default is an empty string.
    bool hasDefault = false;
    ScriptValue value;
    std::vector<std::pair<std::string, ScriptValue>> values;
    std::vector<Node> children;
};

struct Token {
    enum Kind { Word, Quoted, Open, Close, Equals, End } kind = End;
    std::string text;
    // The line on which the token starts, for error messages.
    int line = 1;
};

// Recursive descent, one token at a time. It holds a view and a reference, so the script and the
// replacements must outlive it.
class Parser {
public:
    Parser(std::string_view text, const Replacements& replacements)
        : m_text(text), m_replacements(replacements) {}

    base::Result<std::vector<std::pair<registry::HKEY, Node>>> parse() {
        std::vector<std::pair<registry::HKEY, Node>> roots;
        for (;;) {
            Token t = next();
            if (t.kind == Token::End)
                break;
            if (t.kind != Token::Word)
                return fail(t, "a root key name");
            registry::HKEY root = nullptr;
            if (t.text == "HKCR" || t.text == "HKEY_CLASSES_ROOT")
                root = registry::HKEY_CLASSES_ROOT;
            else if (t.text == "HKCU" || t.text == "HKEY_CURRENT_USER")
                root = registry::HKEY_CURRENT_USER;
            else
                return fail(t, "HKCR or HKCU");
            Node node;
            Token open = next();
            if (open.kind != Token::Open)
                return fail(open, "{");
            if (auto s = body(node); !s)
                return s.error();
            roots.emplace_back(root, std::move(node));
        }
        return roots;
    }

private:
    base::Error fail(const Token& t, const std::string& expected) {
        return base::Error{int(E_INVALIDARG),
                           "registration script, line " + std::to_string(t.line) + ": expected " + expected +
                               (t.kind == Token::End ? " at the end" : ", found '" + t.text + "'")};
    }

    // Replaces %name% by its text and %% by a single %. With MODULE standing for a.dll, %MODULE%,1
    // becomes a.dll,1. Inserted text is not scanned again, so a % in it stays. An unknown name or
    // an unpaired % is an error.
    base::Status substitute(std::string& text, const Token& at) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                out.push_back(text[i]);
                continue;
            }
            size_t end = text.find('%', i + 1);
            if (end == std::string::npos)
                return fail(at, "a closing % in '" + text + "'");
            std::string name = text.substr(i + 1, end - i - 1);
            if (name.empty()) {
                out.push_back('%');
            } else {
                bool found = false;
                for (const auto& [key, value] : m_replacements)
                    if (key == name) {
                        out += value;
                        found = true;
                    }
                if (!found)
                    return fail(at, "a known replacement instead of %" + name + "%");
            }
            // Goes to the closing %, and the loop's ++i steps past it.
            i = end;
        }
        text = std::move(out);
        return {};
    }

    // Reads the type letter and the value that follow an equals sign. The value may be a bare
    // word, but a lone brace or equals sign has to be quoted to count as one.
    base::Status readValue(ScriptValue& v) {
        Token type = next();
        if (type.kind != Token::Word || type.text.size() != 1 ||
            std::string_view("sdb").find(type.text[0]) == std::string_view::npos)
            return fail(type, "a value type s, d or b");
        Token value = next();
        if (value.kind != Token::Quoted && value.kind != Token::Word)
            return fail(value, "a value");
        v.type = type.text[0];
        v.text = value.text;
        return substitute(v.text, value);
    }

    // Reads entries up to and including the closing brace; the caller has already taken the
    // opening one. Nested blocks recurse, so the end of the text in here is an error.
    base::Status body(Node& parent) {
        for (;;) {
            Token t = next();
            if (t.kind == Token::Close)
                return {};
            if (t.kind != Token::Word && t.kind != Token::Quoted)
                return fail(t, "a key name or }");
            // Just the bare word is a keyword, so a key named val has to be quoted. The same holds
            // for the three flag words below.
            if (t.kind == Token::Word && t.text == "val") {
                Token name = next();
                if (name.kind != Token::Word && name.kind != Token::Quoted)
                    return fail(name, "a value name");
                Token eq = next();
                if (eq.kind != Token::Equals)
                    return fail(eq, "=");
                std::pair<std::string, ScriptValue> entry;
                entry.first = name.text;
                if (auto s = substitute(entry.first, name); !s)
                    return s;
                if (auto s = readValue(entry.second); !s)
                    return s;
                parent.values.push_back(std::move(entry));
                continue;
            }
            Node node;
            if (t.kind == Token::Word &&
                (t.text == "ForceRemove" || t.text == "NoRemove" || t.text == "Delete")) {
                node.flag = t.text == "ForceRemove" ? Flag::ForceRemove
                            : t.text == "NoRemove"  ? Flag::NoRemove
                                                    : Flag::Delete;
                t = next();
                if (t.kind != Token::Word && t.kind != Token::Quoted)
                    return fail(t, "a key name");
            }
            node.name = t.text;
            if (auto s = substitute(node.name, t); !s)
                return s;
            // Checked after the substitution, so that a replacement cannot bring in an empty name,
            // which would address the parent itself, or a backslash, which would reach down
            // several levels at once.
            if (node.name.empty() || node.name.find('\\') != std::string::npos)
                return fail(t, "a key name without backslashes");
            // Default value and block are both optional. The token is just looked at, because with
            // neither present it belongs to the next entry.
            Token after = peek();
            if (after.kind == Token::Equals) {
                next();
                node.hasDefault = true;
                if (auto s = readValue(node.value); !s)
                    return s;
                after = peek();
            }
            if (after.kind == Token::Open) {
                next();
                if (auto s = body(node); !s)
                    return s;
            }
            parent.children.push_back(std::move(node));
        }
    }

    // Runs next and puts back the two fields it changes, so the following call reads the same
    // token again.
    Token peek() {
        size_t at = m_at;
        int line = m_line;
        Token t = next();
        m_at = at;
        m_line = line;
        return t;
    }

    // Bare words end at white space alone, so a brace written against a name becomes part of that
    // word. Quoted text ends at its closing quote, and a doubled quote inside it stands for one.
    // At the end of the text the token keeps its default kind, End.
    Token next() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) {
            if (m_text[m_at] == '\n')
                ++m_line;
            ++m_at;
        }
        Token t;
        t.line = m_line;
        if (m_at >= m_text.size())
            return t;
        char c = m_text[m_at];
        if (c == '\'') {
            t.kind = Token::Quoted;
            ++m_at;
            for (;;) {
                if (m_at >= m_text.size()) {
                    t.kind = Token::End;
                    t.text = "unterminated quote";
                    return t;
                }
                if (m_text[m_at] == '\'') {
                    if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '\'') {
                        t.text.push_back('\'');
                        m_at += 2;
                        continue;
                    }
                    ++m_at;
                    return t;
                }
                // Quoted text may span lines; counting them here keeps later line numbers right.
                if (m_text[m_at] == '\n')
                    ++m_line;
                t.text.push_back(m_text[m_at++]);
            }
        }
        size_t start = m_at;
        while (m_at < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        t.text = std::string(m_text.substr(start, m_at - start));
        t.kind = t.text == "{"   ? Token::Open
                 : t.text == "}" ? Token::Close
                 : t.text == "=" ? Token::Equals
                                 : Token::Word;
        return t;
    }

    std::string_view m_text;
    const Replacements& m_replacements;
    size_t m_at = 0;
    int m_line = 1;
};

using detail::RegKey;

base::Status storeError(registry::LONG rc, const std::string& what) {
    return base::Error{int(rc), "registry: " + what + " failed with error " + std::to_string(rc)};
}

// Writes the value under name, or as the key's default value when name is null.
base::Status setValue(registry::HKEY key, const char* name, const ScriptValue& v) {
    registry::LONG rc;
    if (v.type == 's') {
        rc = detail::writeString(key, name, v.text);
    } else if (v.type == 'd') {
        unsigned long long n = 0;
        try {
            // Base 0 lets the prefix choose, so 16 and 0x10 give the same DWORD.
            n = std::stoull(v.text, nullptr, 0);
        } catch (...) {
            return base::Error{int(E_INVALIDARG), "registration script: not a number: " + v.text};
        }
        registry::DWORD d = registry::DWORD(n);
        rc = registry::RegSetValueExA(key, name, 0, registry::REG_DWORD,
                                      reinterpret_cast<const registry::BYTE*>(&d), 4);
    } else {
        // Two digits make a byte: 0AFF gives the bytes 0A and FF. An empty text passes and stores
        // a value without bytes.
        if (v.text.size() % 2)
            return base::Error{int(E_INVALIDARG), "registration script: odd hex text: " + v.text};
        std::string bytes;
        for (size_t i = 0; i < v.text.size(); i += 2) {
            try {
                bytes.push_back(char(std::stoi(v.text.substr(i, 2), nullptr, 16)));
            } catch (...) {
                return base::Error{int(E_INVALIDARG), "registration script: not hex: " + v.text};
            }
        }
        rc = registry::RegSetValueExA(key, name, 0, registry::REG_BINARY,
                                      reinterpret_cast<const registry::BYTE*>(bytes.data()),
                                      registry::DWORD(bytes.size()));
    }
    return rc == registry::ERROR_SUCCESS
               ? base::Status{}
               : storeError(rc, std::string("setting value ") + (name ? name : "@"));
}

// A key that is not there counts as deleted, so a first registration with ForceRemove succeeds.
base::Status deleteTree(registry::HKEY parent, const std::string& name) {
    registry::LONG rc = registry::RegDeleteTreeA(parent, name.c_str());
    if (rc == registry::ERROR_SUCCESS || rc == registry::ERROR_FILE_NOT_FOUND)
        return {};
    return storeError(rc, "deleting " + name);
}

// Opens or creates the key, sets its values, then does the same for the children with this key as
// their parent. Normal and NoRemove are treated alike here; they differ in remove.
base::Status apply(registry::HKEY parent, const Node& node) {
    // Has to come before createKey, which would make the key again. Values and children given for
    // such a key are not used.
    if (node.flag == Flag::Delete)
        return deleteTree(parent, node.name);
    // Clears what an earlier registration left, so the key ends up with just what the script says.
    if (node.flag == Flag::ForceRemove)
        if (auto s = deleteTree(parent, node.name); !s)
            return s;
    registry::LONG rc = 0;
    RegKey key = detail::createKey(parent, node.name, &rc);
    if (!key)
        return storeError(rc, "creating " + node.name);
    if (node.hasDefault)
        if (auto s = setValue(key.get(), nullptr, node.value); !s)
            return s;
    for (const auto& [name, value] : node.values)
        if (auto s = setValue(key.get(), name.c_str(), value); !s)
            return s;
    for (const Node& child : node.children)
        if (auto s = apply(key.get(), child); !s)
            return s;
    return {};
}

// Unregisters one key. ForceRemove takes the whole subtree without a look inside, while a Normal
// key goes just when it has no subkeys left.
base::Status remove(registry::HKEY parent, const Node& node) {
    if (node.flag == Flag::ForceRemove)
        return deleteTree(parent, node.name);
    if (node.flag == Flag::Delete)
        return {};
    registry::HKEY raw = nullptr;
    if (registry::RegOpenKeyExA(parent, node.name.c_str(), 0, registry::KEY_READ | registry::KEY_WRITE,
                                &raw) != registry::ERROR_SUCCESS)
        return {}; // nothing left to remove
    RegKey key(raw);
    // Children go first, since the test for leftover subkeys below would otherwise find the
    // script's own. A NoRemove child that stays also keeps its parent.
    for (const Node& child : node.children)
        if (auto s = remove(key.get(), child); !s)
            return s;
    if (node.flag == Flag::NoRemove)
        return {};
    char name[260];
    registry::DWORD size = sizeof name;
    // Index 0 asks for the first subkey, and a result other than ERROR_NO_MORE_ITEMS keeps the
    // key. Values are not looked at: they go with the key.
    if (registry::RegEnumKeyExA(key.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        registry::ERROR_NO_MORE_ITEMS)
        return {}; // other keys live below it
    // Closes the handle before the key it refers to is deleted.
    key = RegKey();
    return deleteTree(parent, node.name);
}

} // namespace

base::Status runRegistrationScript(std::string_view script, const Replacements& replacements,
                                   RegistrarAction action) {
    // A script with a syntax error is turned down here, before the store is opened.
    Parser parser(script, replacements);
    auto roots = parser.parse();
    if (!roots)
        return roots.error();
    registry::Transaction transaction;
    if (transaction.status() != registry::ERROR_SUCCESS)
        return storeError(transaction.status(), "opening the store");
    // Starts at the children, since a root key is neither created nor deleted.
    for (const auto& [root, node] : roots.value())
        for (const Node& child : node.children)
            if (auto s = action == RegistrarAction::Register ? apply(root, child) : remove(root, child); !s)
                return s;
    if (registry::LONG rc = transaction.commit(); rc != registry::ERROR_SUCCESS)
        return storeError(rc, "writing the store");
    return {};
}

HRESULT registerScript(std::string_view script, const Replacements& replacements, RegistrarAction action) {
    base::Status s = runRegistrationScript(script, replacements, action);
    if (s)
        return S_OK;
    // As an int, E_INVALIDARG is negative, while registry error numbers are positive, so the code
    // tells a bad script from a failed store.
    return s.error().code == int(E_INVALIDARG) ? E_INVALIDARG : REGDB_E_WRITEREGDB;
}

} // namespace com
