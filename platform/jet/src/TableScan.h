// A table's rows in the engine's order, read through libmdb. libmdb's own
// fetch gives a moved row where it now lives instead of where it stands,
// loses it when its new page is not in the usage map, and gives back rows
// whose deletion left only the deleted flag; rows are chosen here by their
// checked slots instead, and libmdb reads each chosen one.
#pragma once
#include "JetStructure.h"

#include <cstdint>
#include <mdbtools.h>

namespace jet {

class TableScan {
public:
    enum class Step { Row, End, Damaged };

    TableScan(MdbTableDef* table, const structure::Layout& layout, structure::Bytes file)
        : m_table(table), m_layout(layout), m_file(file) {}

    // Binds the next row's values; the page buffer then holds its page and
    // read() says where it is.
    Step next();
    void rewind();
    uint32_t read() const { return m_read; } // page << 8 | row

private:
    MdbTableDef* m_table;
    structure::Layout m_layout;
    structure::Bytes m_file;
    bool m_started = false;
    uint32_t m_page = 0; // the data page being walked
    uint32_t m_slot = 0;
    uint32_t m_read = 0;
};

} // namespace jet
