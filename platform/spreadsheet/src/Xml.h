// XML parts of a package through pugixml. A document type declaration is
// refused outright (pugixml expands no entities, but a DTD in a package part
// is never legitimate). Element names are matched by local name, because
// producers differ in the namespace prefixes they use.
#pragma once
#include "base/CString.h"
#include "base/Result.h"

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace spreadsheet::xml {

using Document = std::unique_ptr<pugi::xml_document>;

// kDamaged for bad XML, kDoctype for a DTD; part names the part in messages.
base::Result<Document> parse(std::string_view text, const std::string& part);
std::string serialize(const pugi::xml_document& doc);

std::string_view localName(pugi::xml_node node);
std::string prefixOf(pugi::xml_node node); // "x:" or ""
pugi::xml_node child(pugi::xml_node node, std::string_view local);
// An attribute by local name ("r:id" and "id" both answer "id").
pugi::xml_attribute attribute(pugi::xml_node node, std::string_view local);
// The prefix bound to a namespace URI on the root element, "" when none.
std::string prefixFor(pugi::xml_node root, const char* uri, bool* found);

// Text of cells: the package escapes characters XML cannot carry as _xHHHH_.
CString decodeText(std::string_view utf8);
std::string encodeText(const CString& text);

} // namespace spreadsheet::xml
