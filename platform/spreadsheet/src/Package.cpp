// Office Open XML workbooks: the package's relationships lead from
// _rels/.rels to the workbook part, from it to the sheets, shared strings,
// styles and calculation chain. Reading keeps each sheet's XML so that a write
// changes only the cells it names; saving replaces only the parts that
// changed and copies the rest of the container untouched.
#include "CellRef.h"
#include "NumberFormats.h"
#include "WorkbookImpl.h"
#include "Zip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

namespace spreadsheet {
namespace {

constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr const char* kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kWorksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string folderOf(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

// A relationship target made absolute within the package, "." and ".."
// resolved; nothing when it would climb above the package root.
std::optional<std::string> resolve(const std::string& folder, std::string_view target) {
    // A leading slash makes the target count from the package root, otherwise it counts from
    // folder: "xl" and "../docProps/app.xml" join to "xl/../docProps/app.xml" and come out as
    // "docProps/app.xml".
    std::string joined = !target.empty() && target[0] == '/'
                             ? std::string(target.substr(1))
                             : (folder.empty() ? "" : folder + "/") + std::string(target);
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= joined.size(); ++i) {
        if (i < joined.size() && joined[i] != '/')
            continue;
        const std::string level = joined.substr(start, i - start);
        start = i + 1;
        if (level.empty() || level == ".")
            continue;
        if (level == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(level);
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

struct Relationship {
    std::string id, type, part;
};

// Gives the targets inside the package as part names without a leading slash, the form in which
// the archive is asked for them. External targets and those that climb above the root are left out
// without an error.
std::vector<Relationship> relationshipsOf(const pugi::xml_document& doc, const std::string& sourceFolder) {
    std::vector<Relationship> out;
    for (auto r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        if (xml::localName(r) != "Relationship" ||
            std::string_view(r.attribute("TargetMode").value()) == "External")
            continue;
        if (auto part = resolve(sourceFolder, r.attribute("Target").value()))
            out.push_back({r.attribute("Id").value(), r.attribute("Type").value(), *part});
    }
    return out;
}

// Only the end of the type is compared, because the transitional and strict forms of the standard
// use different prefixes. The first match wins, and the pointer is valid only as long as rels
// stays unchanged.
const Relationship* findType(const std::vector<Relationship>& rels, std::string_view suffix) {
    for (const auto& r : rels)
        if (endsWith(r.type, suffix))
            return &r;
    return nullptr;
}

// A cell's s attribute is an index into cellXfs, so the answer needs one entry per xf, in order.
std::vector<bool> readDateStyles(const pugi::xml_document& styles) {
    const auto root = styles.document_element();
    std::map<int, std::string> custom;
    for (auto f = xml::child(xml::child(root, "numFmts"), "numFmt"); f; f = f.next_sibling())
        if (xml::localName(f) == "numFmt")
            custom[f.attribute("numFmtId").as_int(-1)] = f.attribute("formatCode").value();
    std::vector<bool> dates;
    for (auto xf = xml::child(xml::child(root, "cellXfs"), "xf"); xf; xf = xf.next_sibling()) {
        if (xml::localName(xf) != "xf")
            continue;
        const int id = xf.attribute("numFmtId").as_int(0);
        const auto it = custom.find(id);
        // A format code from the workbook wins over the built-in table, even when it reuses a
        // built-in number.
        dates.push_back(it != custom.end() ? dateFormatCode(it->second) : builtinDateFormat(id));
    }
    return dates;
}

// The text of a string item: its t, or the t of each of its runs; phonetic
// runs (rPh) are not part of the text.
CString itemText(pugi::xml_node item) {
    std::string utf8;
    for (auto n = item.first_child(); n; n = n.next_sibling()) {
        if (xml::localName(n) == "t")
            utf8 += n.child_value();
        else if (xml::localName(n) == "r")
            utf8 += xml::child(n, "t").child_value();
    }
    return xml::decodeText(utf8);
}

// Unusable values, such as a shared string index out of range or a number that does not parse,
// read as empty and do not fail the sheet.
CellValue readCell(const Package& pkg, pugi::xml_node c) {
    const std::string_view type = c.attribute("t").value();
    const auto v = xml::child(c, "v");
    const char* text = v.child_value();
    // Tested before v, because an inline string keeps its text in is and normally has no v.
    if (type == "inlineStr")
        return CellValue::ofText(itemText(xml::child(c, "is")));
    if (!v)
        return CellValue::empty(); // a formula without a result, or a formatted blank
    if (type == "s") {
        char* end = nullptr;
        const long index = std::strtol(text, &end, 10);
        if (end == text || index < 0 || size_t(index) >= pkg.sharedStrings.size())
            return CellValue::empty();
        return CellValue::ofText(pkg.sharedStrings[size_t(index)]);
    }
    if (type == "str")
        return CellValue::ofText(xml::decodeText(text));
    if (type == "b")
        return CellValue::ofBoolean(std::string_view(text) == "1" || std::string_view(text) == "true");
    if (type == "e")
        return CellValue::ofError(CString::fromUtf8(text));
    if (type == "d")
        return CellValue::ofDate(0, CString::fromUtf8(text));
    // Everything else is read as a number; its style alone tells whether it is a date, so 45000 is
    // a date under a date style and the plain number 45000 under another.
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text)
        return CellValue::empty();
    const long style = c.attribute("s").as_int(0);
    if (style >= 0 && size_t(style) < pkg.dateStyles.size() && pkg.dateStyles[size_t(style)])
        return CellValue::ofDate(number);
    return CellValue::ofNumber(number);
}

base::Result<xml::Document> readXml(const zipfile::Archive& archive, const std::string& part) {
    auto text = archive.read(part);
    if (!text)
        return text.error();
    return xml::parse(text.value(), part);
}

// Rows and cells may leave out their positions (they then follow the previous
// one); before a write every position is made explicit, so that new rows and
// cells can be placed by number.
void makePositionsExplicit(pugi::xml_node sheetData) {
    // Numbers run on from the last explicit one: a row marked 5 followed by one without r makes
    // the second 6, and columns do the same within each row, starting again at 1. loadPackageSheet
    // counts the same way, so both must change together or the XML and sheet.cells would disagree.
    int rowNo = 0;
    for (auto row = sheetData.first_child(); row; row = row.next_sibling()) {
        if (xml::localName(row) != "row")
            continue;
        auto r = row.attribute("r");
        rowNo = r ? r.as_int() : rowNo + 1;
        if (!r)
            row.append_attribute("r") = rowNo;
        int colNo = 0;
        for (auto c = row.first_child(); c; c = c.next_sibling()) {
            if (xml::localName(c) != "c")
                continue;
            auto ref = c.attribute("r");
            const auto col = ref ? parseColumnOf(ref.value()) : std::nullopt;
            colNo = col ? *col : colNo + 1;
            if (!ref)
                c.prepend_attribute("r") = cellRef(rowNo, colNo).c_str();
        }
    }
}

// Works out the box around the cell elements, blank formatted ones included; 0 in top and left
// means none found yet. Cells at B2 and D5 give "B2:D5", one cell gives "B2", none gives "A1".
void updateDimension(pugi::xml_node root) {
    int top = 0, left = 0, bottom = 0, right = 0;
    for (auto row = xml::child(xml::child(root, "sheetData"), "row"); row; row = row.next_sibling())
        for (auto c = xml::child(row, "c"); c; c = c.next_sibling()) {
            const auto at = parseCellRef(c.attribute("r").value());
            if (!at)
                continue;
            top = top ? std::min(top, at->first) : at->first;
            left = left ? std::min(left, at->second) : at->second;
            bottom = std::max(bottom, at->first);
            right = std::max(right, at->second);
        }
    const std::string ref = top == 0 ? "A1"
                            : (top == bottom && left == right)
                                ? cellRef(top, left)
                                : cellRef(top, left) + ":" + cellRef(bottom, right);
    auto dim = xml::child(root, "dimension");
    // The schema wants dimension right after sheetPr, or first when there is no sheetPr, so its
    // place depends on that.
    if (!dim) {
        const auto sheetPr = xml::child(root, "sheetPr");
        dim = sheetPr ? root.insert_child_after((xml::prefixOf(root) + "dimension").c_str(), sheetPr)
                      : root.prepend_child((xml::prefixOf(root) + "dimension").c_str());
    }
    if (!dim.attribute("ref"))
        dim.append_attribute("ref");
    dim.attribute("ref") = ref.c_str();
}

std::string uniqueRelationshipId(const pugi::xml_document& rels) {
    std::set<std::string> used;
    for (auto r = rels.document_element().first_child(); r; r = r.next_sibling())
        used.insert(r.attribute("Id").value());
    for (int n = 1;; ++n)
        if (!used.count("rId" + std::to_string(n)))
            return "rId" + std::to_string(n);
}

} // namespace

// Clears the book before reading, so after an error its earlier content is gone. Worksheets are
// only listed here; loadPackageSheet reads their cells when they are needed.
base::Status openPackage(Workbook::Impl& book, std::string bytes) {
    Package& pkg = book.package;
    pkg = Package{};
    // The whole file stays in memory, as loadPackageSheet, freeSheetPart and buildPackage go back
    // to it.
    pkg.bytes = std::move(bytes);
    book.sheets.clear();
    book.active = 0;
    auto archive = zipfile::Archive::open(pkg.bytes, Workbook::kMaxPartBytes);
    if (!archive)
        return archive.error();
    const auto& ar = archive.value();
    if (!ar.has(kContentTypesPart))
        return base::Error{kNotAWorkbook, "文件不是 Excel 工作簿（缺少 [Content_Types].xml）"};
    auto types = readXml(ar, kContentTypesPart);
    if (!types)
        return types.error();
    pkg.contentTypes = std::move(types.value());

    pkg.workbookPart = "xl/workbook.xml";
    if (ar.has("_rels/.rels")) {
        auto rootRels = readXml(ar, "_rels/.rels");
        if (!rootRels)
            return rootRels.error();
        const auto packageRels = relationshipsOf(*rootRels.value(), "");
        if (const auto* office = findType(packageRels, "/officeDocument"))
            pkg.workbookPart = office->part;
    }
    if (!ar.has(pkg.workbookPart))
        return base::Error{kNotAWorkbook, "文件不是 Excel 工作簿（找不到工作簿部件）"};
    auto workbook = readXml(ar, pkg.workbookPart);
    if (!workbook)
        return workbook.error();
    pkg.workbook = std::move(workbook.value());
    if (xml::localName(pkg.workbook->document_element()) != "workbook")
        return base::Error{kNotAWorkbook, "文件不是 Excel 工作簿（" + pkg.workbookPart + " 不是工作簿）"};

    const std::string folder = folderOf(pkg.workbookPart);
    const size_t slash = pkg.workbookPart.rfind('/');
    // The relationships of a part lie in a _rels folder beside it: "xl/workbook.xml" has
    // "xl/_rels/workbook.xml.rels".
    pkg.workbookRelsPart = (folder.empty() ? "" : folder + "/") + "_rels/" +
                           pkg.workbookPart.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
    if (ar.has(pkg.workbookRelsPart)) {
        auto rels = readXml(ar, pkg.workbookRelsPart);
        if (!rels)
            return rels.error();
        pkg.rels = std::move(rels.value());
    } else {
        // Keeps pkg.rels non-null, since the code for adding sheets and saving uses it unchecked.
        pkg.rels = std::make_unique<pugi::xml_document>();
        pkg.rels->append_child("Relationships").append_attribute("xmlns") =
            "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    const auto rels = relationshipsOf(*pkg.rels, folder);

    auto root = pkg.workbook->document_element();
    for (auto s = xml::child(xml::child(root, "sheets"), "sheet"); s; s = s.next_sibling()) {
        if (xml::localName(s) != "sheet")
            continue;
        SheetModel sheet;
        sheet.name = CString::fromUtf8(s.attribute("name").value());
        const std::string id = xml::attribute(s, "id").value();
        const auto rel =
            std::find_if(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == id; });
        if (rel == rels.end())
            return base::Error{kDamaged, "工作表“" + sheet.name.toUtf8() + "”没有对应的部件"};
        sheet.part = rel->part;
        // Other sheets, such as chart sheets, stay in the list so that positions match the
        // workbook's tabs, but they are not loaded and cannot be written.
        sheet.isWorksheet = endsWith(rel->type, "/worksheet");
        book.sheets.push_back(std::move(sheet));
    }
    if (book.sheets.empty())
        return base::Error{kDamaged, "工作簿中没有工作表"};
    const auto view = xml::child(xml::child(root, "bookViews"), "workbookView");
    // Clamping needs at least one sheet, which the check above ensures. With 3 sheets an activeTab
    // of 7 becomes 2; without the attribute it is 0.
    book.active = std::clamp(view.attribute("activeTab").as_int(0), 0, int(book.sheets.size()) - 1);

    if (const auto* strings = findType(rels, "/sharedStrings"); strings && ar.has(strings->part)) {
        auto doc = readXml(ar, strings->part);
        if (!doc)
            return doc.error();
        // Cells refer to strings by position, so an empty item still takes its place in the list.
        for (auto si = doc.value()->document_element().first_child(); si; si = si.next_sibling())
            if (xml::localName(si) == "si")
                pkg.sharedStrings.push_back(itemText(si));
    }
    if (const auto* styles = findType(rels, "/styles"); styles && ar.has(styles->part)) {
        auto doc = readXml(ar, styles->part);
        if (!doc)
            return doc.error();
        pkg.dateStyles = readDateStyles(*doc.value());
    }
    if (const auto* chain = findType(rels, "/calcChain"); chain && ar.has(chain->part))
        pkg.calcChainPart = chain->part;
    return {};
}

// Fills the cells once; later calls return at loaded. A sheet that is not a worksheet answers
// success and stays without a doc, so callers have to check isWorksheet before they use it.
base::Status loadPackageSheet(Workbook::Impl& book, int index) {
    SheetModel& sheet = book.sheets[size_t(index)];
    if (sheet.loaded || !sheet.isWorksheet)
        return {};
    auto archive = zipfile::Archive::open(book.package.bytes, Workbook::kMaxPartBytes);
    if (!archive)
        return archive.error();
    auto doc = readXml(archive.value(), sheet.part);
    if (!doc)
        return doc.error();
    const auto sheetData = xml::child(doc.value()->document_element(), "sheetData");
    int rowNo = 0;
    for (auto row = sheetData.first_child(); row; row = row.next_sibling()) {
        if (xml::localName(row) != "row")
            continue;
        const auto r = row.attribute("r");
        rowNo = r ? r.as_int() : rowNo + 1;
        if (rowNo < 1 || rowNo > Workbook::kMaxRows)
            return base::Error{kDamaged, "工作表“" + sheet.name.toUtf8() + "”的行号无效"};
        int colNo = 0;
        for (auto c = row.first_child(); c; c = c.next_sibling()) {
            if (xml::localName(c) != "c")
                continue;
            const auto ref = c.attribute("r");
            const auto at = ref ? parseCellRef(ref.value()) : std::nullopt;
            // A reference that is present but unreadable fails the sheet; an absent one just
            // follows the previous cell.
            if (ref && !at)
                return base::Error{kDamaged,
                                   "工作表“" + sheet.name.toUtf8() + "”的单元格引用无效: " + ref.value()};
            colNo = at ? at->second : colNo + 1;
            if (colNo > Workbook::kMaxColumns)
                return base::Error{kDamaged, "工作表“" + sheet.name.toUtf8() + "”的列号无效"};
            CellValue value = readCell(book.package, c);
            // The cell's own reference decides the row when it has one; the row's number is used
            // otherwise. Empty cells are not stored, though their elements stay in the XML.
            if (value.type != CellValue::Type::Empty)
                sheet.cells[{at ? at->first : rowNo, colNo}] = std::move(value);
        }
    }
    sheet.doc = std::move(doc.value());
    sheet.loaded = true;
    return {};
}

// Writes the text in both places that hold it, the sheet's XML for saving and sheet.cells for
// reading. Row and column are used as given, so the caller has to pass them in range.
base::Status setPackageCell(Workbook::Impl& book, int index, int row, int column, const CString& text) {
    SheetModel& sheet = book.sheets[size_t(index)];
    if (auto loaded = loadPackageSheet(book, index); !loaded)
        return loaded;
    if (!sheet.isWorksheet)
        return base::Error{kBadSheet, "“" + sheet.name.toUtf8() + "”不是工作表，不能写入单元格"};
    auto root = sheet.doc->document_element();
    auto sheetData = xml::child(root, "sheetData");
    if (!sheetData)
        return base::Error{kDamaged, "工作表“" + sheet.name.toUtf8() + "”没有 sheetData"};
    // Needed only before the first write, since dirty is set once a write succeeds. A sheet from
    // newSheet starts dirty but has no cells without positions.
    if (!sheet.dirty)
        makePositionsExplicit(sheetData);
    // New elements take the same prefix as sheetData, or they would fall outside its namespace.
    const std::string prefix = xml::prefixOf(sheetData);

    pugi::xml_node rowNode;
    // Rows must stay in rising order, so the search stops at the first row not below the wanted
    // one: among rows 2 and 5, row 4 goes before 5, and row 9 is appended.
    for (auto r = sheetData.first_child(); r; r = r.next_sibling()) {
        if (xml::localName(r) != "row")
            continue;
        const int at = r.attribute("r").as_int();
        if (at == row) {
            rowNode = r;
            break;
        }
        if (at > row) {
            rowNode = sheetData.insert_child_before((prefix + "row").c_str(), r);
            break;
        }
    }
    if (!rowNode)
        rowNode = sheetData.append_child((prefix + "row").c_str());
    if (!rowNode.attribute("r"))
        rowNode.append_attribute("r") = row;
    rowNode.remove_attribute("spans"); // a hint that would no longer hold

    const std::string ref = cellRef(row, column);
    pugi::xml_node cell;
    // The same search for the column. An unreadable reference counts as 0 and is passed over.
    for (auto c = rowNode.first_child(); c; c = c.next_sibling()) {
        if (xml::localName(c) != "c")
            continue;
        const int at = parseColumnOf(c.attribute("r").value()).value_or(0);
        if (at == column) {
            cell = c;
            break;
        }
        if (at > column) {
            cell = rowNode.insert_child_before((prefix + "c").c_str(), c);
            break;
        }
    }
    if (!cell)
        cell = rowNode.append_child((prefix + "c").c_str());
    if (const auto f = xml::child(cell, "f")) {
        const std::string_view kind = f.attribute("t").value();
        // Only the start cell carries ref; the other cells of a shared or array formula depend on
        // it, so its loss would break them.
        if ((kind == "shared" || kind == "array") && f.attribute("ref"))
            return base::Error{kBadCell, "单元格 " + ref + " 是共享公式或数组公式的起点，不能覆盖"};
        // The calculation chain lists formula cells; one that no longer holds
        // a formula makes the chain invalid, so the chain is dropped and
        // rebuilt by the spreadsheet program.
        book.package.dropCalcChain = !book.package.calcChainPart.empty();
    }
    // Takes out the old formula, value and inline text together, so that nothing competes with the
    // new text.
    while (cell.first_child())
        cell.remove_child(cell.first_child());
    // These describe the old value; s stays, so the cell keeps its formatting.
    for (const char* a : {"t", "cm", "vm"})
        cell.remove_attribute(a);
    if (!cell.attribute("r"))
        cell.prepend_attribute("r") = ref.c_str();
    // Inline text keeps the write within this sheet's part; the shared strings stay untouched.
    cell.append_attribute("t") = "inlineStr";
    auto t = cell.append_child((prefix + "is").c_str()).append_child((prefix + "t").c_str());
    // Without this mark a reader may drop spaces at either end. The empty check comes first
    // because an empty text has no first or last character.
    if (!text.IsEmpty() && (base::isTrimSpace(text[0]) || base::isTrimSpace(text[text.GetLength() - 1])))
        t.append_attribute("xml:space") = "preserve";
    t.append_child(pugi::node_pcdata).set_value(xml::encodeText(text).c_str());

    sheet.cells[{row, column}] = CellValue::ofText(text);
    sheet.dirty = true;
    return {};
}

namespace {

// The stages of adding a sheet to a package, each named for the part of the
// package it changes.

// A part name not used by the package or by another new sheet; answers the
// part and its target relative to the workbook's folder.
std::pair<std::string, std::string> freeSheetPart(const Workbook::Impl& book) {
    const Package& pkg = book.package;
    const std::string folder = folderOf(pkg.workbookPart);
    std::set<std::string> taken;
    // Part names in a package may not differ by case alone, so names from the archive are put in
    // lower case before comparing.
    if (auto archive = zipfile::Archive::open(pkg.bytes, Workbook::kMaxPartBytes))
        for (auto& n : archive.value().names()) {
            std::transform(n.begin(), n.end(), n.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            taken.insert(n);
        }
    // Sheets added since opening are not in pkg.bytes yet and have to be counted from the model.
    for (const auto& s : book.sheets)
        taken.insert(s.part);
    std::string part, target;
    for (int n = 1;; ++n) {
        target = "worksheets/sheet" + std::to_string(n) + ".xml";
        part = (folder.empty() ? "" : folder + "/") + target;
        std::string lower = part;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Both spellings are tested because the names from book.sheets were entered as written,
        // not in lower case.
        if (!taken.count(lower) && !taken.count(part))
            break;
    }
    return {part, target};
}

// The relationship, typed as the package's other worksheets are, and the
// part's content type; answers the relationship's id.
std::string relateSheetPart(Package& pkg, const std::string& part, const std::string& target) {
    // Taking the type from an existing worksheet keeps a strict package strict; the constant
    // serves when there is none.
    std::string type = kWorksheetType;
    for (auto r = pkg.rels->document_element().first_child(); r; r = r.next_sibling())
        if (endsWith(r.attribute("Type").value(), "/worksheet"))
            type = r.attribute("Type").value();
    const std::string relId = uniqueRelationshipId(*pkg.rels);
    auto relsRoot = pkg.rels->document_element();
    auto rel = relsRoot.append_child((xml::prefixOf(relsRoot) + "Relationship").c_str());
    rel.append_attribute("Id") = relId.c_str();
    rel.append_attribute("Type") = type.c_str();
    // The target is relative to the workbook's folder, while PartName below starts from the
    // package root with a slash: "worksheets/sheet4.xml" against "/xl/worksheets/sheet4.xml".
    rel.append_attribute("Target") = target.c_str();

    auto typesRoot = pkg.contentTypes->document_element();
    auto override = typesRoot.append_child((xml::prefixOf(typesRoot) + "Override").c_str());
    override.append_attribute("PartName") = ("/" + part).c_str();
    override.append_attribute("ContentType") = kWorksheetContentType;
    return relId;
}

// The sheet entry, at its position among the workbook's sheets.
void addSheetEntry(pugi::xml_node root, int at, const CString& name, const std::string& relId) {
    bool hasR = false;
    std::string r = xml::prefixFor(root, kRelationshipsNs, &hasR);
    // The id attribute needs a prefix bound to the relationships namespace; one is declared on the
    // root if the workbook has none.
    if (!hasR) {
        root.append_attribute("xmlns:r") = kRelationshipsNs;
        r = "r:";
    }
    auto sheets = xml::child(root, "sheets");
    // sheetId identifies the sheet and has nothing to do with its position: ids 1 and 4 give the
    // new sheet 5.
    int maxId = 0, position = 0;
    pugi::xml_node before;
    for (auto s = xml::child(sheets, "sheet"); s; s = s.next_sibling()) {
        if (xml::localName(s) != "sheet")
            continue;
        maxId = std::max(maxId, s.attribute("sheetId").as_int());
        if (position++ == at && !before)
            before = s;
    }
    const std::string sheetTag = xml::prefixOf(sheets) + "sheet";
    auto entry =
        before ? sheets.insert_child_before(sheetTag.c_str(), before) : sheets.append_child(sheetTag.c_str());
    entry.append_attribute("name") = name.toUtf8().c_str();
    entry.append_attribute("sheetId") = maxId + 1;
    entry.append_attribute((r + "id").c_str()) = relId.c_str();
}

// Positions after the new sheet move up by one: the active tab (so the
// sheet that was active stays so), the first visible tab and names local
// to a sheet.
void shiftSheetPositions(pugi::xml_node root, int at, int active) {
    auto views = xml::child(root, "bookViews");
    if (!views)
        views =
            root.insert_child_before((xml::prefixOf(root) + "bookViews").c_str(), xml::child(root, "sheets"));
    auto view = xml::child(views, "workbookView");
    if (!view)
        view = views.append_child((xml::prefixOf(views) + "workbookView").c_str());
    if (!view.attribute("activeTab"))
        view.append_attribute("activeTab") = 0;
    // Holds when the new sheet goes in at or before the active one, as with active 2 and at 1: the
    // same sheet is then at 3. addPackageSheet moves book.active alike.
    view.attribute("activeTab") = active + 1;
    // Equal positions are treated differently in the two cases. With at = 2, a firstSheet of 2
    // stays, so the new sheet is the first tab shown, but a localSheetId of 2 becomes 3, because
    // its name belongs to the sheet that moved.
    if (auto first = view.attribute("firstSheet"); first && first.as_int() > at)
        first = first.as_int() + 1;
    for (auto n = xml::child(xml::child(root, "definedNames"), "definedName"); n; n = n.next_sibling())
        if (auto local = n.attribute("localSheetId"); local && local.as_int() >= at)
            local = local.as_int() + 1;
}

// The new sheet's own part, in the workbook's namespace.
SheetModel newSheet(pugi::xml_node root, const CString& name, const std::string& part) {
    // The workbook's own namespace is used so that a strict workbook gets a strict sheet. The
    // prefix ends in a colon, which is cut off: "x:" looks up "xmlns:x".
    std::string mainNs = kMainNs;
    const std::string rootPrefix = xml::prefixOf(root);
    const std::string nsAttr =
        rootPrefix.empty() ? "xmlns" : "xmlns:" + rootPrefix.substr(0, rootPrefix.size() - 1);
    if (const auto ns = root.attribute(nsAttr.c_str()))
        mainNs = ns.value();
    SheetModel sheet;
    sheet.name = name;
    sheet.part = part;
    sheet.doc = std::make_unique<pugi::xml_document>();
    auto decl = sheet.doc->append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    auto ws = sheet.doc->append_child("worksheet");
    ws.append_attribute("xmlns") = mainNs.c_str();
    ws.append_attribute("xmlns:r") = kRelationshipsNs;
    ws.append_child("dimension").append_attribute("ref") = "A1";
    ws.append_child("sheetData");
    // loaded keeps loadPackageSheet from looking for a part that pkg.bytes does not have; dirty
    // makes buildPackage write the sheet even when no cell is ever set.
    sheet.loaded = true;
    sheet.dirty = true;
    return sheet;
}

} // namespace

// The order matters: the part name is chosen before the relationship, whose id the sheet entry
// needs, and the model is changed last. at must lie between 0 and the number of sheets, and
// references to elements of book.sheets do not survive the insertion.
void addPackageSheet(Workbook::Impl& book, int at, const CString& name) {
    Package& pkg = book.package;
    auto root = pkg.workbook->document_element();
    const auto [part, target] = freeSheetPart(book);
    const std::string relId = relateSheetPart(pkg, part, target);
    addSheetEntry(root, at, name, relId);
    shiftSheetPositions(root, at, book.active);
    book.sheets.insert(book.sheets.begin() + at, newSheet(root, name, part));
    book.active += 1;
    // Makes buildPackage write the workbook, relationships and content types, which were edited
    // only in memory.
    pkg.structureChanged = true;
}

// Gathers changed parts by name and lets zipfile::rewrite put them into the container. The flags
// and pkg.bytes are left as they are here, so a further call starts from the same bytes and writes
// the same changes again.
base::Result<std::string> buildPackage(Workbook::Impl& book) {
    Package& pkg = book.package;
    std::map<std::string, std::string> put;
    std::set<std::string> remove;
    for (auto& sheet : book.sheets) {
        if (!sheet.dirty)
            continue;
        updateDimension(sheet.doc->document_element());
        put[sheet.part] = xml::serialize(*sheet.doc);
    }
    bool relsChanged = pkg.structureChanged, typesChanged = pkg.structureChanged;
    // The chain is named in three places, its part, a relationship and a content type, and all
    // must go together, or the package would point to a part that is not there.
    if (pkg.dropCalcChain) {
        remove.insert(pkg.calcChainPart);
        auto relsRoot = pkg.rels->document_element();
        for (auto r = relsRoot.first_child(); r;) {
            // Taken before the removal, after which r can no longer lead to its neighbour.
            auto next = r.next_sibling();
            if (endsWith(r.attribute("Type").value(), "/calcChain"))
                relsRoot.remove_child(r);
            r = next;
        }
        auto typesRoot = pkg.contentTypes->document_element();
        for (auto o = typesRoot.first_child(); o;) {
            auto next = o.next_sibling();
            if (std::string_view(o.attribute("PartName").value()) == "/" + pkg.calcChainPart)
                typesRoot.remove_child(o);
            o = next;
        }
        relsChanged = typesChanged = true;
    }
    if (pkg.structureChanged)
        put[pkg.workbookPart] = xml::serialize(*pkg.workbook);
    if (relsChanged)
        put[pkg.workbookRelsPart] = xml::serialize(*pkg.rels);
    if (typesChanged)
        put[kContentTypesPart] = xml::serialize(*pkg.contentTypes);
    // With no change the opened bytes are returned as they are, without a rewrite.
    if (put.empty() && remove.empty())
        return pkg.bytes;
    return zipfile::rewrite(pkg.bytes, put, remove);
}

} // namespace spreadsheet
