/*
 * Turns package parts into pugixml documents and back into UTF-8 text, and finds nodes without
 * regard to their prefix. The lookups see direct children or attributes of one node and answer an
 * empty pugi handle when nothing matches, so calls can be chained and checked once at the end.
 * decodeText and encodeText convert cell text, and both ask escapeAt what counts as an escape.
 */
#include "Xml.h"

#include "spreadsheet/Workbook.h"

#include <sstream>

namespace spreadsheet::xml {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "_xHHHH_" at text[i]: answers the code unit or -1.
int escapeAt(std::u16string_view text, size_t i) {
    // Seven units are needed from i on: "_x0041_" at the very end of the text still fits and gives
    // 0x41.
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return -1;
    int v = 0;
    for (size_t k = 2; k < 6; ++k) {
        const char16_t c = text[i + k];
        // The range check comes before the narrowing: U+0130 cut down to a char would be 0x30 and
        // pass as the digit 0.
        const int h = c < 128 ? hexValue(char(c)) : -1;
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// Looks at single UTF-16 units, so surrogates count as allowed and characters beyond U+FFFF keep
// their pairs.
bool xmlAllowed(char16_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

} // namespace

base::Result<Document> parse(std::string_view text, const std::string& part) {
    auto doc = std::make_unique<pugi::xml_document>();
    // load_buffer copies text, so the caller may drop it. Without parse_doctype pugixml would skip
    // a DTD silently and the loop below would find nothing to refuse. parse_ws_pcdata_single keeps
    // the blank in an element that holds only whitespace.
    const auto result = doc->load_buffer(text.data(), text.size(),
                                         pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                             pugi::parse_ws_pcdata_single,
                                         pugi::encoding_auto);
    if (!result)
        return base::Error{kDamaged, "工作簿部件 " + part + " 不是有效的 XML: " + result.description()};
    for (auto n = doc->first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            return base::Error{kDoctype, "工作簿部件 " + part + " 含有文档类型声明（DTD），已拒绝"};
    if (!doc->document_element())
        return base::Error{kDamaged, "工作簿部件 " + part + " 没有根元素"};
    return doc;
}

std::string serialize(const pugi::xml_document& doc) {
    std::ostringstream out;
    // format_no_declaration only stops pugixml from adding a default declaration; one that parse
    // kept as a node is still written.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// The view points into the node's own name, so it must not outlive the node or a rename.
std::string_view localName(pugi::xml_node node) {
    std::string_view n = node.name();
    const size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Keeps the colon, "x:row" giving "x:", so a caller can put the result straight before a local
// name.
std::string prefixOf(pugi::xml_node node) {
    std::string_view n = node.name();
    const size_t colon = n.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(n.substr(0, colon + 1));
}

pugi::xml_node child(pugi::xml_node node, std::string_view local) {
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == local)
            return c;
    return {};
}

pugi::xml_attribute attribute(pugi::xml_node node, std::string_view local) {
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        const size_t colon = n.find(':');
        if ((colon == std::string_view::npos ? n : n.substr(colon + 1)) == local)
            return a;
    }
    return {};
}

// found tells a default namespace, which has an empty prefix, from a URI that is not bound at all.
std::string prefixFor(pugi::xml_node root, const char* uri, bool* found) {
    *found = false;
    for (auto a = root.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        if (std::string_view(a.value()) != uri)
            continue;
        if (n == "xmlns") {
            *found = true;
            return "";
        }
        if (n.substr(0, 6) == "xmlns:") {
            *found = true;
            return std::string(n.substr(6)) + ":";
        }
    }
    return "";
}

CString decodeText(std::string_view utf8) {
    const CString raw = CString::fromUtf8(utf8);
    if (raw.Find(u"_x") < 0)
        return raw;
    std::u16string out;
    const std::u16string& s = raw.str();
    for (size_t i = 0; i < s.size();) {
        const int v = escapeAt(s, i);
        if (v >= 0) {
            out += char16_t(v);
            // Decoded units are not scanned again: "_x005F_x0041_" becomes the literal text
            // "_x0041_".
            i += 7;
        } else {
            out += s[i++];
        }
    }
    return CString(out);
}

std::string encodeText(const CString& text) {
    std::u16string out;
    const std::u16string& s = text.str();
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // A literal "_xHHHH_" would read back as an escape: its "_" is escaped.
        if (!xmlAllowed(c) || (c == u'_' && escapeAt(s, i) >= 0)) {
            static const char hex[] = "0123456789ABCDEF";
            out += u"_x";
            // Takes the four hex digits from the highest down, so U+0001 becomes "_x0001_".
            for (int shift = 12; shift >= 0; shift -= 4)
                out += char16_t(hex[(c >> shift) & 0xF]);
            out += u'_';
        } else {
            out += c;
        }
    }
    return CString(out).toUtf8();
}

} // namespace spreadsheet::xml
