/*
 * Turns tables held in a PageStore into a complete Jet 4 file. The constructor reserves the
 * header, the global map and the system tables' pages, addTable reserves a definition page per
 * user table, and save then adds the catalogue, indexes, usage maps and definitions, writes the
 * store out and commits. The pages a save adds are dropped again when it ends, so user rows stay
 * in the store and a further save starts from them.
 */
#include "DatabaseBuilder.h"

#include "SystemTables.h"
#include "UsageMap.h"

#include "files/AtomicFile.h"

#include <cstring>

namespace jet {

using namespace format;

namespace {

// XORs the key stream into data in place, so a second run with the same key restores it. keyLen
// must not be 0, as it is a divisor.
void rc4(const uint8_t* key, size_t keyLen, uint8_t* data, size_t len) {
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[size_t(i) % keyLen]) & 255;
        std::swap(s[i], s[j]);
    }
    for (size_t k = 0, i = 0, j = 0; k < len; ++k) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 255];
    }
}

void writeDefinitionPage(uint8_t* p, double created) {
    std::memset(p, 0, kPageSize);
    p[1] = 1;
    std::memcpy(p + 4, "Standard Jet DB", 15);
    p[kHeaderVersion] = 1; // Jet 4
    uint8_t h[kHeaderMaskedLength] = {};
    // The fixed part of the masked header as Jet 4 lays it out.
    const uint8_t start[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                             0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(h, start, sizeof start);
    put16(h + 0x3c - kHeaderMasked, 1252);      // code page
    // The cast drops the time of day: 36526.75 gives 36526, which the loop stores ten times over
    // the 40 bytes.
    uint32_t mask = uint32_t(int32_t(created)); // an empty password is stored as the date mask
    for (size_t i = 0; i < 40; i += 4)
        put32(h + 0x42 - kHeaderMasked + i, mask);
    put32(h + 0x6e - kHeaderMasked, kGeneralSortOrder);
    uint64_t bits;
    std::memcpy(&bits, &created, 8);
    put64(h + 0x72 - kHeaderMasked, bits);
    rc4(kHeaderKey, 4, h, sizeof h);
    std::memcpy(p + kHeaderMasked, h, sizeof h);
    put32(p + 0x98, 0x0654);
    std::memcpy(p + 0x9c, "4.0", 3);
    p[0xe00] = 1;
    for (size_t i = 0xe01; i < kPageSize; i += 2)
        p[i] = 1;
}

// Drops the pages a save added, whatever way it ends.
struct SaveScope {
    PageStore& store;
    uint32_t mark;
    ~SaveScope() { store.truncate(mark); }
};

} // namespace

DatabaseBuilder::DatabaseBuilder(double created, uint64_t maxFileBytes)
    : m_created(created), m_store(std::min(maxFileBytes, kMaxFileBytes)) {
    m_header = m_store.allocate();
    m_globalMap = m_store.allocate();
    // MSysObjects must have page 2; the other system tables follow it.
    for (size_t i = 0; i < systemTables().size(); ++i)
        m_systemPages.push_back(m_store.allocate());
}

TableBuilder& DatabaseBuilder::addTable(Table schema) {
    uint32_t page = m_store.allocate();
    return m_tables.emplace_back(m_store, std::move(schema), page);
}

void DatabaseBuilder::writeCatalogueAndMaps() {
    std::vector<Table> system = systemTables();
    std::vector<const Table*> all;
    // Kept in step with all: entry i of both belongs to the same table, system tables first.
    std::vector<uint32_t> pages = m_systemPages;
    for (auto& t : system)
        all.push_back(&t);
    for (auto& t : m_tables) {
        all.push_back(&t.schema());
        pages.push_back(t.definitionPage());
    }
    fillCatalogue(system[0], all, pages, m_created);

    std::deque<TableBuilder> catalogue;
    for (size_t i = 0; i < system.size(); ++i) {
        // Rows are taken out before the schema moves into the builder, then go to pages through
        // addRow.
        std::vector<std::vector<Value>> rows = std::move(system[i].rows);
        TableBuilder& b = catalogue.emplace_back(m_store, std::move(system[i]), m_systemPages[i]);
        for (const auto& r : rows)
            b.addRow(r);
    }
    std::vector<TableBuilder*> builders;
    for (auto& b : catalogue)
        builders.push_back(&b);
    for (auto& b : m_tables)
        builders.push_back(&b);
    for (auto* b : builders)
        b->writeIndexes();
    RowPacker maps(m_store, 0, false);
    for (auto* b : builders)
        b->writeMaps(maps);
    for (auto* b : builders)
        b->writeDefinition();

    // The global map is written last so that it sees every page.
    std::vector<uint8_t> freeRow = freePagesMap(m_store);
    uint8_t* global = m_store.page(m_globalMap);
    std::memset(global, 0, kPageSize);
    // Rows grow down from the page's end while their offsets grow up from the front; a map row of
    // 100 bytes in a 4096-byte page would start at 3996.
    size_t top = kPageSize - freeRow.size();
    std::memcpy(global + top, freeRow.data(), freeRow.size());
    put16(global + kDataRowTable, uint16_t(top));
    top -= kUsageMapRow; // an empty row before it, as Jet keeps
    put16(global + kDataRowTable + 2, uint16_t(top));
    global[0] = Data;
    global[1] = 1;
    put32(global + kDataOwner, 1);
    put16(global + kDataRowCount, 2);
    // What is left lies between the two offsets, 2 bytes each, and the lower row.
    put16(global + kDataFreeSpace, uint16_t(top - (kDataRowTable + 4)));
    writeDefinitionPage(m_store.page(m_header), m_created);
}

base::Status DatabaseBuilder::save(files::AtomicFile& file) {
    // The mark is taken before the catalogue is written, so pages with user rows lie below it and
    // survive the truncation.
    SaveScope scope{m_store, m_store.count()};
    try {
        writeCatalogueAndMaps();
        if (auto s = m_store.writeTo(file); !s)
            return base::Error{FileSystem, "cannot write the database: " + s.error().text};
        // Commit comes after the pages have been written, so a failed write leaves the target
        // alone.
        if (auto s = file.commit(); !s)
            return base::Error{FileSystem, "cannot save the database: " + s.error().text};
        return {};
    } catch (const WriteFailure& w) {
        return w.error;
    } catch (const std::bad_alloc&) {
        return base::Error{FileSystem, "out of memory while writing the database"};
    }
}

} // namespace jet
