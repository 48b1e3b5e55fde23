/*
 * Turns a DDL statement into a DdlStatement, accepting the forms ALTER TABLE ... ADD PRIMARY KEY
 * (...) and CREATE [UNIQUE] INDEX ... ON ... (...). The text is converted to UTF-8 and cut into
 * tokens, which parseDdl matches by position, leaving the column list at the end to columnList.
 * Only the shape is checked; whether the table or its columns exist is for the caller to find out.
 */
#include "DdlParser.h"

#include "base/Text.h"

#include <cctype>

namespace jet {

namespace {

struct Token {
    enum class Kind { Word, Name, Punct } kind;
    std::string text; // words upper-cased; bracketed names without brackets
};

base::Result<std::vector<Token>> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '(' || c == ')' || c == ',' || c == ';') {
            out.push_back({Token::Kind::Punct, std::string(1, char(c))});
            ++i;
        } else if (c == '[') {
            size_t end = s.find(']', i + 1);
            // An unclosed bracket and an empty name are both refused. For "[My Table]" at position
            // 0, end is 9 and the 8 characters from position 1 are taken.
            if (end == std::string_view::npos || end == i + 1)
                return base::Error{3292, "Syntax error in field definition."};
            out.push_back({Token::Kind::Name, std::string(s.substr(i + 1, end - i - 1))});
            i = end + 1;
        } else if (std::isalpha(c) || c == '_') {
            // A bare word may contain digits but not start with one; names with spaces or other
            // signs need brackets.
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            std::string w(s.substr(i, j - i));
            // The word keeps its spelling, because it may turn out to be a name; isKeyword folds
            // the case when it compares.
            out.push_back({Token::Kind::Word, w});
            i = j;
        } else {
            return base::Error{3292, "Syntax error in field definition."};
        }
    }
    // Dropped so that the column list can be required to end the statement. A semicolon anywhere
    // else stays and makes the match fail.
    while (!out.empty() && out.back().kind == Token::Kind::Punct && out.back().text == ";")
        out.pop_back();
    return out;
}

// Expects word in upper case. A bracketed name does not count as a keyword, even if it is spelled
// like one.
bool isKeyword(const Token& t, const char* word) {
    if (t.kind != Token::Kind::Word || t.text.size() != std::char_traits<char>::length(word))
        return false;
    for (size_t i = 0; i < t.text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t.text[i])) != word[i])
            return false;
    return true;
}

bool isName(const Token& t) {
    // Keywords pass as names too, so an index may be called Index without brackets.
    return t.kind == Token::Kind::Name || t.kind == Token::Kind::Word;
}
bool isPunct(const Token& t, char p) {
    return t.kind == Token::Kind::Punct && t.text[0] == p;
}

// "(" name {"," name} ")" at the end of the statement.
bool columnList(const std::vector<Token>& t, size_t at, std::vector<std::string>& out) {
    if (at >= t.size() || !isPunct(t[at], '('))
        return false;
    ++at;
    while (true) {
        if (at >= t.size() || !isName(t[at]))
            return false;
        out.push_back(t[at].text);
        ++at;
        if (at < t.size() && isPunct(t[at], ',')) {
            // Another name must follow the comma, so "(a,)" is refused.
            ++at;
            continue;
        }
        break;
    }
    // The closing parenthesis must be the very last token; trailing text fails the whole
    // statement.
    return at + 1 == t.size() && isPunct(t[at], ')');
}

} // namespace

base::Result<DdlStatement> parseDdl(std::u16string_view sql) {
    auto tokens = tokenize(base::utf16ToUtf8(sql));
    if (!tokens)
        return tokens.error();
    const auto& t = tokens.value();
    DdlStatement st;
    if (t.size() >= 2 && isKeyword(t[0], "ALTER") && isKeyword(t[1], "TABLE")) {
        st.kind = DdlStatement::Kind::AddPrimaryKey;
        // The size test comes first because it guards the fixed positions up to 5. The column list
        // then starts at token 6.
        if (t.size() < 6 || !isName(t[2]) || !isKeyword(t[3], "ADD") || !isKeyword(t[4], "PRIMARY") ||
            !isKeyword(t[5], "KEY") || !columnList(t, 6, st.columns))
            return base::Error{3290, "Syntax error in ALTER TABLE statement."};
        st.table = t[2].text;
        return st;
    }
    if (!t.empty() && isKeyword(t[0], "CREATE")) {
        st.kind = DdlStatement::Kind::CreateIndex;
        size_t at = 1;
        if (at < t.size() && isKeyword(t[at], "UNIQUE")) {
            // UNIQUE pushes the rest one token along, which is why the positions below are
            // relative to at.
            st.unique = true;
            ++at;
        }
        if (at + 3 >= t.size() || !isKeyword(t[at], "INDEX") || !isName(t[at + 1]) ||
            !isKeyword(t[at + 2], "ON") || !isName(t[at + 3]) || !columnList(t, at + 4, st.columns))
            return base::Error{3289, "Syntax error in CREATE INDEX statement."};
        st.index = t[at + 1].text;
        st.table = t[at + 3].text;
        return st;
    }
    return base::Error{3292, "Syntax error in field definition."};
}

} // namespace jet
