/*
 * Parses the text of a dialog resource script into a DialogTemplate. parseDialogScript takes the
 * script line by line: tokenize splits a line into tokens, splitArguments groups them at the
 * commas, and a three-step state decides whether the statement belongs to the header or describes
 * a control. The helpers number, text, style and rectangle check the form of single arguments for
 * it and for control. The first error ends the parse, and no partial template is returned.
 */
#include "ui/DialogScript.h"

#include "ui/CListCtrl.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui {
namespace {

// Built on first use and kept until the program ends, so the returned reference stays valid.
// Lookup is case-sensitive, and style() reports a name missing from this table as an error.
const std::map<std::string, DWORD, std::less<>>& styleNames() {
    static const std::map<std::string, DWORD, std::less<>> names = {
        {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_BORDER", WS_BORDER},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_GROUP", 0x00020000},
        {"WS_POPUP", WS_POPUP},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_SETFONT", 0x40},
        {"DS_SHELLFONT", 0x48},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"BS_GROUPBOX", BS_GROUPBOX},
        {"BS_OWNERDRAW", BS_OWNERDRAW},
        {"CBS_SIMPLE", CBS_SIMPLE},
        {"CBS_DROPDOWN", CBS_DROPDOWN},
        {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
        {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
        {"CBS_SORT", CBS_SORT},
        {"ES_LEFT", ES_LEFT},
        {"ES_CENTER", ES_CENTER},
        {"ES_RIGHT", ES_RIGHT},
        {"ES_MULTILINE", ES_MULTILINE},
        {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"ES_READONLY", ES_READONLY},
        {"ES_WANTRETURN", ES_WANTRETURN},
        {"SS_LEFT", SS_LEFT},
        {"SS_BLACKFRAME", SS_BLACKFRAME},
        {"SS_BITMAP", SS_BITMAP},
        {"SS_NOTIFY", SS_NOTIFY},
        {"LVS_REPORT", LVS_REPORT},
        {"LVS_SINGLESEL", LVS_SINGLESEL},
        {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
        {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER},
    };
    return names;
}

// text holds the content without its quotes for Text, and the characters as written for Number.
// The number field has meaning for Number tokens; in the others it stays 0.
struct Token {
    enum Kind { Word, Number, Text, Comma, Bar } kind;
    std::string text;
    long number = 0;
};

base::Error fail(int line, const std::string& what) {
    return base::Error{13, "dialog script line " + std::to_string(line) + ": " + what};
}

// Works on one line at a time, so a quoted text cannot continue on the next line. Any character
// that starts no known token is an error.
base::Result<std::vector<Token>> tokenize(std::string_view line, int lineNo) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as space too, so scripts with CRLF line ends parse the same
        // way.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == ',') {
            tokens.push_back({Token::Comma, ","});
            ++i;
        } else if (c == '|') {
            tokens.push_back({Token::Bar, "|"});
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // Inside a text, two quotes in a row stand for one: "say ""hi""" yields say
                    // "hi". This must be tested before a quote is taken as the closing one.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += line[i++];
            }
            if (!closed)
                return fail(lineNo, "unterminated text");
            tokens.push_back({Token::Text, std::move(text)});
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i + 1;
            // Takes the whole run of letters and digits, so hexadecimal numbers stay in one piece
            // and 12ab is rejected as a unit instead of becoming a number followed by a word.
            while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end])))
                ++end;
            const std::string digits(line.substr(i, end - i));
            char* stop = nullptr;
            // Base 0 reads the radix from the prefix: 0x10 is 16, 010 is 8 and 10 is 10.
            const long value = std::strtol(digits.c_str(), &stop, 0);
            // Conversion has to reach the end of the run. A lone minus sign converts nothing,
            // leaves stop at the start and fails here as well.
            if (!stop || *stop)
                return fail(lineNo, "bad number " + digits);
            tokens.push_back({Token::Number, digits, value});
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i + 1;
            while (end < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                ++end;
            tokens.push_back({Token::Word, std::string(line.substr(i, end - i))});
            i = end;
        } else {
            return fail(lineNo, std::string("unexpected character '") + c + "'");
        }
    }
    return tokens;
}

// The arguments of a statement: comma-separated groups of tokens.
using Argument = std::vector<Token>;

// Reads tokens from index from onwards and drops the commas. No tokens give no arguments;
// otherwise there is one more argument than commas, so "1,,2" gives three with an empty one in the
// middle, and a trailing comma adds an empty last one.
std::vector<Argument> splitArguments(const std::vector<Token>& tokens, std::size_t from) {
    std::vector<Argument> args;
    if (from >= tokens.size())
        return args;
    args.emplace_back();
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Comma)
            args.emplace_back();
        else
            args.back().push_back(tokens[i]);
    }
    return args;
}

// Succeeds for exactly one Number token. An empty argument, a word or two numbers without a comma
// give nullopt, so ids have to be written as numbers and not as symbols.
std::optional<long> number(const Argument& a) {
    if (a.size() == 1 && a[0].kind == Token::Number)
        return a[0].number;
    return std::nullopt;
}

std::optional<std::string> text(const Argument& a) {
    if (a.size() == 1 && a[0].kind == Token::Text)
        return a[0].text;
    return std::nullopt;
}

// Combines the terms with OR while wantTerm switches between expecting a term and expecting a bar.
// "WS_CHILD | 0x10" sets both values. A leading or doubled bar is a bad style, and a trailing one
// is caught after the loop. An empty argument is accepted and gives 0.
base::Result<DWORD> style(const Argument& a, int lineNo) {
    DWORD value = 0;
    bool wantTerm = true;
    for (const Token& t : a) {
        if (t.kind == Token::Bar && !wantTerm) {
            wantTerm = true;
            continue;
        }
        if (!wantTerm)
            return fail(lineNo, "'|' expected between styles");
        if (t.kind == Token::Number) {
            value |= static_cast<DWORD>(t.number);
        } else if (t.kind == Token::Word) {
            const auto it = styleNames().find(t.text);
            if (it == styleNames().end())
                return fail(lineNo, "unknown style " + t.text);
            value |= it->second;
        } else {
            return fail(lineNo, "bad style");
        }
        wantTerm = false;
    }
    if (wantTerm && !a.empty())
        return fail(lineNo, "style expected after '|'");
    return value;
}

// Reads the numbers of args[from ..] into out (x, y, cx, cy).
bool rectangle(const std::vector<Argument>& args, std::size_t from, ControlTemplate& c) {
    if (args.size() < from + 4)
        return false;
    const auto x = number(args[from]), y = number(args[from + 1]), cx = number(args[from + 2]),
               cy = number(args[from + 3]);
    // All four numbers are checked before c is touched, so a failed call leaves it unchanged.
    if (!x || !y || !cx || !cy)
        return false;
    c.x = static_cast<int>(*x);
    c.y = static_cast<int>(*y);
    c.cx = static_cast<int>(*cx);
    c.cy = static_cast<int>(*cy);
    return true;
}

// Builds one control from its keyword, which selects one of three argument layouts and the default
// style. Every control starts out as a visible child.
base::Result<ControlTemplate> control(const std::string& keyword, const std::vector<Argument>& args,
                                      int lineNo) {
    ControlTemplate c;
    constexpr DWORD kBase = WS_CHILD | WS_VISIBLE;
    // Index of the optional style argument, which is also the number of required arguments before
    // it: 6 when the text comes first, 5 when the id does.
    std::size_t styleAt = 0;
    if (keyword == "PUSHBUTTON" || keyword == "DEFPUSHBUTTON" || keyword == "LTEXT" ||
        keyword == "GROUPBOX" || keyword == "AUTOCHECKBOX") {
        // text, id, x, y, cx, cy [, style]
        const auto t = args.size() > 1 ? text(args[0]) : std::nullopt;
        // The size test protects the access to args[0] and args[1]; rectangle checks for itself
        // that the four numbers after them exist.
        const auto id = args.size() > 1 ? number(args[1]) : std::nullopt;
        if (!t || !id || !rectangle(args, 2, c))
            return fail(lineNo, keyword + " needs text, id, x, y, cx, cy");
        c.text = *t;
        c.id = static_cast<int>(*id);
        styleAt = 6;
        if (keyword == "PUSHBUTTON") {
            c.kind = ControlKind::PushButton;
            c.style = kBase | WS_TABSTOP;
        } else if (keyword == "DEFPUSHBUTTON") {
            c.kind = ControlKind::PushButton;
            c.style = kBase | WS_TABSTOP | BS_DEFPUSHBUTTON;
        } else if (keyword == "LTEXT") {
            c.kind = ControlKind::Static;
            c.style = kBase;
        } else if (keyword == "GROUPBOX") {
            c.kind = ControlKind::GroupBox;
            c.style = kBase | BS_GROUPBOX;
        } else {
            c.kind = ControlKind::CheckBox;
            c.style = kBase | WS_TABSTOP | BS_AUTOCHECKBOX;
        }
    } else if (keyword == "EDITTEXT" || keyword == "COMBOBOX") {
        // id, x, y, cx, cy [, style]
        const auto id = args.empty() ? std::nullopt : number(args[0]);
        if (!id || !rectangle(args, 1, c))
            return fail(lineNo, keyword + " needs id, x, y, cx, cy");
        c.id = static_cast<int>(*id);
        styleAt = 5;
        c.kind = keyword == "EDITTEXT" ? ControlKind::Edit : ControlKind::ComboBox;
        // Edit fields get a border by default; combo boxes do not.
        c.style = kBase | WS_TABSTOP | (keyword == "EDITTEXT" ? WS_BORDER : 0);
    } else if (keyword == "CONTROL") {
        // text, id, class, style, x, y, cx, cy
        const auto t = args.size() > 3 ? text(args[0]) : std::nullopt;
        const auto id = args.size() > 3 ? number(args[1]) : std::nullopt;
        const auto cls = args.size() > 3 ? text(args[2]) : std::nullopt;
        if (!t || !id || !cls || !rectangle(args, 4, c))
            return fail(lineNo, "CONTROL needs text, id, class, style, x, y, cx, cy");
        // Here the style sits before the rectangle and its place is required, so this branch
        // returns on its own instead of using the styleAt handling below.
        auto s = style(args[3], lineNo);
        if (!s)
            return s.error();
        c.text = *t;
        c.id = static_cast<int>(*id);
        c.kind = ControlKind::Custom;
        c.className = *cls;
        c.style = kBase | s.value();
        // rectangle has already made sure of at least eight arguments, so this test makes it
        // exactly eight.
        if (args.size() > 8)
            return fail(lineNo, "too many arguments");
        return c;
    } else {
        return fail(lineNo, "unknown statement " + keyword);
    }
    // A PUSHBUTTON has styleAt 6, so six arguments use the default style, the seventh is read as
    // an extra style, and an eighth is an error.
    if (args.size() > styleAt + 1)
        return fail(lineNo, "too many arguments");
    if (args.size() == styleAt + 1) {
        auto s = style(args[styleAt], lineNo);
        if (!s)
            return s.error();
        // A given style is added to the defaults and cannot take any away: a control is still
        // WS_VISIBLE whatever the script lists.
        c.style |= s.value();
    }
    return c;
}

} // namespace

base::Result<DialogTemplate> parseDialogScript(std::string_view script) {
    DialogTemplate t;
    t.style = 0;
    // The state moves forward only: Head until BEGIN, Body until END, then Done. A second BEGIN
    // reaches control() and fails there as an unknown statement.
    enum { Head, Body, Done } state = Head;
    bool sawDialog = false;
    int lineNo = 0;
    std::size_t pos = 0;
    // The comparison includes the end position so that a last line without a newline is still
    // read. Afterwards pos is one past the size and the loop stops. A script ending in a newline
    // gets one more pass over an empty line, which is skipped.
    while (pos <= script.size()) {
        std::size_t end = script.find('\n', pos);
        if (end == std::string_view::npos)
            end = script.size();
        std::string_view line = script.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Slashes count as a comment only if no quote comes before them on the line, so CAPTION
        // "a//b" keeps its full text.
        if (const auto comment = line.find("//");
            comment != std::string_view::npos && line.substr(0, comment).find('"') == std::string_view::npos)
            line = line.substr(0, comment);
        auto tokens = tokenize(line, lineNo);
        if (!tokens)
            return tokens.error();
        const auto& tk = tokens.value();
        if (tk.empty())
            continue;
        if (tk[0].kind != Token::Word)
            return fail(lineNo, "statement expected");
        const std::string& keyword = tk[0].text;
        const auto args = splitArguments(tk, 1);
        // Blank and comment lines have already been skipped, so those may still follow END while
        // any statement is refused.
        if (state == Done)
            return fail(lineNo, "text after END");
        if (state == Head) {
            if (keyword == "DIALOG" || keyword == "DIALOGEX") {
                // Borrowed just to receive the four numbers. x and y must be present, but cx and
                // cy are the ones kept.
                ControlTemplate r;
                if (!rectangle(args, 0, r))
                    return fail(lineNo, "DIALOG needs x, y, cx, cy");
                t.cx = r.cx;
                t.cy = r.cy;
                sawDialog = true;
            } else if (keyword == "STYLE") {
                if (args.size() != 1)
                    return fail(lineNo, "STYLE needs one style");
                auto s = style(args[0], lineNo);
                if (!s)
                    return s.error();
                t.style = s.value();
            } else if (keyword == "CAPTION") {
                const auto c = args.size() == 1 ? text(args[0]) : std::nullopt;
                if (!c)
                    return fail(lineNo, "CAPTION needs a text");
                t.caption = *c;
            } else if (keyword == "FONT") {
                // Arguments after the size and the face are accepted and ignored.
                const auto size = args.size() >= 2 ? number(args[0]) : std::nullopt;
                const auto face = args.size() >= 2 ? text(args[1]) : std::nullopt;
                if (!size || !face)
                    return fail(lineNo, "FONT needs a size and a face");
                t.pointSize = static_cast<int>(*size);
                t.fontName = *face;
            } else if (keyword == "BEGIN") {
                // DIALOG is the one statement required before BEGIN. The others are optional, may
                // come in any order, and the last one wins if repeated.
                if (!sawDialog)
                    return fail(lineNo, "BEGIN before DIALOG");
                state = Body;
            } else {
                return fail(lineNo, "unknown statement " + keyword);
            }
            continue;
        }
        if (keyword == "END") {
            state = Done;
            continue;
        }
        auto c = control(keyword, args, lineNo);
        if (!c)
            return c.error();
        t.controls.push_back(std::move(c).value());
    }
    // Reached when the lines run out before END, which includes an empty script. No single line is
    // to blame, so the message names none.
    if (state != Done)
        return base::Error{13, "dialog script without BEGIN ... END"};
    // Zero doubles as "no style given", so a script that says STYLE 0 gets this default too.
    if (t.style == 0)
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    return t;
}

} // namespace ui
