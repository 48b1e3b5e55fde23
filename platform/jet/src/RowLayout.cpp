/*
 * Column positions are worked out once per table by layoutOf, and RowView uses them to find a
 * column's bytes in a stored row without copying. columnValue turns those bytes into a Value,
 * following a long value from its header in the row to other pages where needed. The reading
 * mirrors the row that TableBuilder::buildRow lays down, so the two must change together.
 */
#include "RowLayout.h"

#include "RowPacker.h"

#include <cstring>

namespace jet {

using namespace format;

TableLayout layoutOf(const Table& t) {
    TableLayout l;
    for (const auto& c : t.columns) {
        ColumnLayout cl;
        if (isFixedType(c.type)) {
            cl.fixedOffset = l.fixedBytes;
            l.fixedBytes += fixedSize(c.type);
        } else {
            // Variable columns are numbered in column order; varIndex stays -1 for a fixed column,
            // which is how later code tells the two apart.
            cl.varIndex = l.varCount++;
        }
        l.columns.push_back(cl);
    }
    return l;
}

bool isLongValue(ColumnType t) {
    return t == ColumnType::LongBinary || t == ColumnType::Memo;
}

// The mask ends the row with one bit per column: 10 columns take 2 bytes, so in a 60-byte row it
// starts at 58. The layout is kept by reference and must outlive the view.
RowView::RowView(const uint8_t* row, size_t size, const TableLayout& layout)
    : m_row(row), m_size(size), m_layout(layout), m_maskAt(size - (layout.columns.size() + 7) / 8) {}

bool RowView::bit(size_t column) const {
    return (m_row[m_maskAt + column / 8] >> (column % 8)) & 1;
}

const uint8_t* RowView::fixed(size_t column) const {
    return m_row + 2 + m_layout.columns[column].fixedOffset;
}

std::pair<const uint8_t*, size_t> RowView::variable(size_t column) const {
    size_t count = size_t(m_layout.varCount);
    size_t countAt = m_maskAt - 2;
    size_t k = size_t(m_layout.columns[column].varIndex);
    // Offsets lie before the count, last column first, so column 0's is nearest to the count. The
    // farthest entry is the end of the data and closes the last column.
    auto offset = [&](size_t i) { return size_t(get16(m_row + countAt - 2 * (i + 1))); };
    size_t start = offset(k);
    size_t end = k + 1 < count ? offset(k + 1) : offset(count);
    return {m_row + start, end - start};
}

namespace {

Bytes longValueBytes(const PageStore& store, const uint8_t* header) {
    uint32_t word = get(header, long_value::Length);
    size_t size = word & kLongValueLengthMask;
    if (word & kLongValueInline)
        return Bytes(header + kLongValueHeader, header + kLongValueHeader + size);
    uint32_t pointer = get(header, long_value::Pointer);
    if (word & kLongValueSinglePage) {
        auto [at, len] = rowAt(store, pointer);
        return Bytes(at, at + std::min(len, size));
    }
    Bytes out;
    out.reserve(size);
    // The total length ends the walk, not the link in the last row.
    while (out.size() < size) {
        auto [at, len] = rowAt(store, pointer);
        size_t take = std::min(len - kChainData, size - out.size());
        out.insert(out.end(), at + kChainData, at + kChainData + take);
        pointer = get32(at + kChainNext);
    }
    return out;
}

std::u16string utf16(const uint8_t* p, size_t bytes) {
    std::u16string s(bytes / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    return s;
}

} // namespace

Value columnValue(const PageStore& store, const RowView& row, const Column& c, size_t i,
                  const TableLayout& layout) {
    // A boolean's mask bit is its value, so it must be handled before the NULL test, which would
    // turn false into NULL.
    if (c.type == ColumnType::Boolean)
        return int64_t(row.bit(i));
    if (!row.bit(i))
        return Value{};
    if (layout.columns[i].varIndex >= 0) {
        auto [at, len] = row.variable(i);
        if (isLongValue(c.type)) {
            Bytes b = longValueBytes(store, at);
            if (c.type == ColumnType::Memo)
                return utf16(b.data(), b.size());
            return b;
        }
        if (c.type == ColumnType::Text)
            return utf16(at, len);
        return Bytes(at, at + len);
    }
    const uint8_t* at = row.fixed(i);
    switch (c.type) {
    case ColumnType::Byte:
        return int64_t(at[0]);
    case ColumnType::Integer:
        return int64_t(int16_t(get16(at)));
    case ColumnType::Long:
        return int64_t(int32_t(get32(at)));
    case ColumnType::Single: {
        uint32_t bits = get32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    case ColumnType::Currency: {
        // Currency is a whole number of ten-thousandths: 125000 reads as 12.5.
        uint64_t bits = uint64_t(get32(at)) | (uint64_t(get32(at + 4)) << 32);
        return double(int64_t(bits)) / 10000.0;
    }
    default: {
        uint64_t bits = uint64_t(get32(at)) | (uint64_t(get32(at + 4)) << 32);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    }
}

} // namespace jet
