#include "TableScan.h"

namespace jet {

void TableScan::rewind() {
    mdb_rewind_table(m_table);
    m_started = false;
    m_slot = 0;
}

TableScan::Step TableScan::next() {
    MdbHandle* mdb = m_table->entry->mdb;
    // The usage map's walk: libmdb keeps its place in the table and leaves
    // the page it found in the page buffer.
    auto nextPage = [&] {
        m_slot = 0;
        if (!mdb_read_next_dpg(m_table))
            return false;
        m_page = mdb->cur_pg;
        return true;
    };
    if (!m_started) {
        m_started = true;
        if (!nextPage())
            return Step::End;
    }
    for (;;) {
        auto slots = structure::rowSlots(m_layout, m_file, m_page);
        if (!slots)
            return Step::Damaged;
        if (m_slot >= *slots) {
            if (!nextPage())
                return Step::End;
            continue;
        }
        auto place = structure::locateRow(m_layout, m_file, uint32_t(m_table->entry->table_pg),
                                          m_page << 8 | m_slot++);
        if (!place)
            return Step::Damaged;
        if (place->skip)
            continue;
        // libmdb reads a row's new place, which carries the deleted flag
        // alone, like any other.
        const uint32_t page = place->pageRow >> 8;
        if (mdb_read_pg(mdb, page) != ssize_t(mdb->fmt->pg_size) ||
            !mdb_read_row(m_table, place->pageRow & 0xff))
            return Step::Damaged;
        m_read = place->pageRow;
        return Step::Row;
    }
}

} // namespace jet
