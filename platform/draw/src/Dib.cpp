/*
 * Reads and writes device-independent bitmaps held as blocks of bytes. parseLayout turns the
 * header into a Layout and rejects what the later steps cannot handle, so it has to run first;
 * readPalette and then decodeRunLength or decodeRows rely on its checks. Both pixel decoders hand
 * their colours to a Canvas, which flips bottom-up files into top-down pictures. Drawing calls
 * pass bare pointers, so dibBlockSizes derives both block lengths from the header before the same
 * decoder runs on them. makeDib32 goes the other way, and splitPackedDib only finds where the rows
 * begin.
 */
#include "draw/Dib.h"

#include "DibCall.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <string>

namespace draw {

namespace {

constexpr std::uint32_t BI_RLE8 = 1, BI_RLE4 = 2;

// Little-endian reads put together byte by byte, so neither alignment nor the host's byte order
// matters. The readers do not check their range: the caller must know that the bytes from off
// onwards lie within the span.
std::uint32_t u32(std::span<const std::uint8_t> b, size_t off) {
    return std::uint32_t(b[off]) | std::uint32_t(b[off + 1]) << 8 | std::uint32_t(b[off + 2]) << 16 |
           std::uint32_t(b[off + 3]) << 24;
}
std::int32_t i32(std::span<const std::uint8_t> b, size_t off) {
    return std::int32_t(u32(b, off));
}
std::uint16_t u16(std::span<const std::uint8_t> b, size_t off) {
    return std::uint16_t(b[off] | b[off + 1] << 8);
}

// Lowest byte first on any host: 40 goes out as 28 00 00 00 in hex. A pixel 0xAARRGGBB therefore
// lands as B, G, R, A.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

bool knownBitCount(unsigned bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

base::Error bad(const char* what) {
    return base::Error{kDibMalformed, std::string("bitmap: ") + what};
}

// One form for both header kinds. The height is kept positive, with its sign moved to topDown.
// Once parseLayout succeeds, both sizes are at least 1 and, up to 8 bits per pixel, colours is
// between 1 and 256.
struct Layout {
    int32_t width = 0, height = 0;
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t headerSize = 0;
    uint32_t colours = 0;   // colour table entries
    uint32_t entrySize = 4; // 3 for the old core header
    uint32_t masks[4] = {0, 0, 0, 0};
};

base::Result<Layout> parseLayout(std::span<const uint8_t> info) {
    if (info.size() < 12)
        return bad("header cut off");
    Layout l;
    l.headerSize = u32(info, 0);
    // The core header has unsigned 16-bit sizes, so it cannot say top-down, and no colour count,
    // so its table is always full.
    if (l.headerSize == 12) {
        l.width = u16(info, 4);
        l.height = u16(info, 6);
        l.bitCount = u16(info, 10);
        l.entrySize = 3;
        if (l.bitCount <= 8)
            l.colours = 1u << l.bitCount;
    } else {
        if (l.headerSize < 40 || l.headerSize > info.size())
            return bad("header size");
        l.width = i32(info, 4);
        int32_t h = i32(info, 8);
        // The negation below would overflow for this one value. Any other negative height works:
        // -200 becomes 200 with topDown set.
        if (h == INT32_MIN)
            return bad("height");
        l.topDown = h < 0;
        l.height = h < 0 ? -h : h;
        l.bitCount = u16(info, 14);
        l.compression = u32(info, 16);
        l.colours = u32(info, 32);
        // Zero stands for a full table, 16 entries at 4 bits. Above 8 bits zero stays zero, as no
        // table is needed.
        if (l.colours == 0 && l.bitCount <= 8)
            l.colours = 1u << l.bitCount;
        if (l.compression == BI_BITFIELDS) {
            // Masks follow a 40-byte header, or sit inside a V4/V5 header.
            size_t at = 40;
            // After a 40-byte header the masks lie beyond what the header size check covered, so
            // they need a check of their own.
            if (info.size() < at + 12)
                return bad("bit masks cut off");
            for (int i = 0; i < 3; ++i)
                l.masks[i] = u32(info, at + 4 * i);
            // Only a header of 56 bytes or more holds an alpha mask. After a 40-byte header,
            // offset 52 already belongs to the colour table or the rows.
            if (l.headerSize >= 56 && info.size() >= 56)
                l.masks[3] = u32(info, 52);
        }
    }
    if (l.width <= 0 || l.height <= 0)
        return bad("empty or negative size");
    // Has to come before a Canvas is made, which allocates width x height pixels.
    if (!kDibLimit.admits(uint64_t(l.width), uint64_t(l.height)))
        return bad("larger than the bitmap size limit");
    if (!knownBitCount(l.bitCount))
        return bad("bit count");
    if (l.colours > 256 && l.bitCount <= 8)
        return bad("colour table too large");
    if ((l.compression == BI_RLE8 && l.bitCount != 8) || (l.compression == BI_RLE4 && l.bitCount != 4))
        return bad("run-length coding does not match the bit count");
    if (l.compression != BI_RGB && l.compression != BI_RLE8 && l.compression != BI_RLE4 &&
        l.compression != BI_BITFIELDS)
        return bad("compression not supported");
    if (l.compression == BI_BITFIELDS && l.bitCount != 16 && l.bitCount != 32)
        return bad("bit fields need 16 or 32 bits");
    return l;
}

// Where the colour table starts: 52 for a 40-byte header with bit fields, 124 for a 124-byte
// header, whose masks are inside it.
uint32_t tableOffset(const Layout& l) {
    uint32_t off = l.headerSize;
    if (l.compression == BI_BITFIELDS && l.headerSize == 40)
        off += 12;
    return off;
}

// Expands a mask's field to 8 bits.
uint8_t field(uint32_t v, uint32_t mask) {
    if (!mask)
        return 0;
    // For a mask that is one unbroken run of bits. Mask 0x7C00 has shift 10 and 5 bits, so 31
    // becomes 255 and 16 becomes 16 * 255 / 31 = 131. Wider fields keep their top 8 bits: 1023 in
    // 10 bits becomes 255.
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t x = (v & mask) >> shift;
    if (bits >= 8)
        return uint8_t(x >> (bits - 8));
    return uint8_t((x * 255u) / ((1u << bits) - 1u));
}

} // namespace

base::Result<PackedDib> splitPackedDib(std::span<const uint8_t> packed) {
    auto layout = parseLayout(packed);
    if (!layout)
        return layout.error();
    const Layout& l = layout.value();
    // An 8-bit picture with a 40-byte header and a full table gives 40 + 256 * 4 = 1064. The sum
    // is done in 64 bits because above 8 bits the colour count comes unchecked from the header.
    // The rows themselves are not checked here.
    uint64_t head = uint64_t(tableOffset(l)) + uint64_t(l.colours) * l.entrySize;
    if (l.bitCount > 8 && l.headerSize != 12)
        head = tableOffset(l) + uint64_t(u32(packed, 32)) * 4;
    if (head > packed.size())
        return bad("colour table cut off");
    PackedDib dib;
    dib.bytes.assign(packed.begin(), packed.end());
    dib.headerBytes = uint32_t(head);
    return dib;
}

PackedDib makeDib32(const Pixels& p) {
    std::vector<std::uint8_t> b;
    b.reserve(40 + size_t(p.width) * size_t(p.height) * 4);
    put32(b, 40);
    put32(b, std::uint32_t(p.width));
    put32(b, std::uint32_t(p.height));
    put16(b, 1);
    put16(b, 32);
    put32(b, BI_RGB);
    put32(b, std::uint32_t(size_t(p.width) * size_t(p.height) * 4));
    put32(b, 3780); // 96 dpi in pixels per metre
    put32(b, 3780);
    put32(b, 0);
    put32(b, 0);
    // The positive height written above means bottom-up, so the last picture row goes first;
    // Canvas::put undoes this when the block is decoded. Rows of 4-byte pixels need no padding, so
    // a 2 x 2 picture takes 40 + 16 = 56 bytes.
    for (int32_t y = p.height - 1; y >= 0; --y)
        for (int32_t x = 0; x < p.width; ++x)
            put32(b, p.at(x, y));
    PackedDib dib;
    dib.bytes = std::move(b);
    dib.headerBytes = 40;
    return dib;
}

namespace {

// The stages of decoding: the colour table, then the pixels from run-length
// data or from plain rows, onto a canvas that maps file rows to picture rows.
base::Result<std::vector<uint32_t>> readPalette(const Layout& l, std::span<const uint8_t> info) {
    std::vector<uint32_t> palette;
    if (l.bitCount > 8)
        return palette;
    // Entries past what the bit count can index are never used.
    uint32_t tableAt = tableOffset(l);
    // A 4-bit picture that declares 200 colours reads 16. A table shorter than the bit count
    // allows is accepted, and Canvas::colour covers the missing entries.
    uint32_t used = std::min(l.colours, 1u << l.bitCount);
    uint64_t end = tableAt + uint64_t(used) * l.entrySize;
    if (end > info.size())
        return bad("colour table cut off");
    for (uint32_t i = 0; i < used; ++i) {
        size_t at = tableAt + size_t(i) * l.entrySize;
        // Entries are stored blue, green, red; the fourth byte, where there is one, is ignored and
        // the colour made opaque.
        palette.push_back(0xFF000000u | uint32_t(info[at + 2]) << 16 | uint32_t(info[at + 1]) << 8 |
                          info[at]);
    }
    return palette;
}

// Collects the picture. It keeps references to the layout and the palette, so both must outlive
// it, and starts opaque black, which is what pixels skipped by run-length data keep.
class Canvas {
public:
    Canvas(const Layout& l, const std::vector<uint32_t>& palette) : m_l(l), m_palette(palette) {
        m_out.width = l.width;
        m_out.height = l.height;
        m_out.argb.assign(size_t(l.width) * size_t(l.height), 0xFF000000u);
    }
    uint32_t colour(uint32_t index) const {
        return index < m_palette.size() ? m_palette[index] : 0xFF000000u;
    }
    void put(int32_t x, int32_t fileRow, uint32_t c) {
        // Runs and delta escapes can carry the pen past an edge; such pixels are dropped instead
        // of wrapping into the next row.
        if (x < 0 || x >= m_l.width || fileRow < 0 || fileRow >= m_l.height)
            return;
        // In a bottom-up file of height 10, file row 0 is picture row 9.
        int32_t y = m_l.topDown ? fileRow : m_l.height - 1 - fileRow;
        m_out.argb[size_t(y) * size_t(m_l.width) + size_t(x)] = c;
    }
    // Moves the pixels out, so it is the last call on a canvas.
    Pixels take() { return std::move(m_out); }

private:
    const Layout& m_l;
    const std::vector<uint32_t>& m_palette;
    Pixels m_out;
};

// Runs and absolute blocks; a row, end or delta escape moves the pen.
base::Status decodeRunLength(const Layout& l, std::span<const uint8_t> bits, Canvas& canvas) {
    bool four = l.compression == BI_RLE4;
    size_t i = 0;
    int32_t x = 0, row = 0;
    // Codes come in byte pairs. Data that stops without an end code is accepted, and the rest of
    // the picture stays black.
    while (i + 1 < bits.size() && row < l.height) {
        uint8_t n = bits[i], v = bits[i + 1];
        i += 2;
        if (n) {
            // A 4-bit run alternates the two halves of its byte: n = 5 with v = 0x12 draws 1, 2,
            // 1, 2, 1.
            for (int k = 0; k < n; ++k, ++x)
                canvas.put(x, row, canvas.colour(four ? ((k & 1) ? v & 15 : v >> 4) : v));
            continue;
        }
        if (v == 0) {
            x = 0;
            ++row;
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            if (i + 1 >= bits.size())
                break;
            // The delta counts from the pen's present place, not from the start of the row.
            x += bits[i];
            row += bits[i + 1];
            i += 2;
        } else {
            size_t bytes = four ? (v + 1) / 2 : v;
            if (i + bytes > bits.size())
                return bad("run-length data cut off");
            for (int k = 0; k < v; ++k, ++x) {
                uint8_t b = bits[i + (four ? k / 2 : k)];
                canvas.put(x, row, canvas.colour(four ? ((k & 1) ? b & 15 : b >> 4) : b));
            }
            // Absolute blocks are padded to an even length: five 4-bit pixels fill 3 bytes, and
            // the next code is 4 bytes on.
            i += (bytes + 1) & ~size_t(1);
        }
    }
    return {};
}

// Red, green, blue and alpha: the header's bit fields, else the fixed
// layout of 16 and 32-bit rows.
std::array<uint32_t, 4> channelMasks(const Layout& l) {
    std::array<uint32_t, 4> masks = {l.masks[0], l.masks[1], l.masks[2], l.masks[3]};
    if (l.compression != BI_BITFIELDS) {
        masks[3] = 0;
        if (l.bitCount == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
    }
    return masks;
}

base::Status decodeRows(const Layout& l, std::span<const uint8_t> bits, Canvas& canvas) {
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which rounds up to 96, or 12
    // bytes.
    uint64_t stride = ((uint64_t(l.width) * l.bitCount + 31) / 32) * 4;
    if (stride * uint64_t(l.height) > bits.size())
        return bad("rows cut off");
    const std::array<uint32_t, 4> masks = channelMasks(l);
    for (int32_t row = 0; row < l.height; ++row) {
        std::span<const uint8_t> r = bits.subspan(size_t(row * stride), size_t(stride));
        for (int32_t x = 0; x < l.width; ++x) {
            uint32_t c;
            switch (l.bitCount) {
            case 1:
                // The leftmost pixel sits in the highest bit, and at 4 bits in the high half of
                // the byte.
                c = canvas.colour((r[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                c = canvas.colour((x & 1) ? r[x / 2] & 15 : r[x / 2] >> 4);
                break;
            case 8:
                c = canvas.colour(r[x]);
                break;
            case 24:
                c = 0xFF000000u | uint32_t(r[3 * x + 2]) << 16 | uint32_t(r[3 * x + 1]) << 8 | r[3 * x];
                break;
            default: {
                uint32_t v = l.bitCount == 16 ? u16(r, size_t(x) * 2) : u32(r, size_t(x) * 4);
                c = uint32_t(field(v, masks[0])) << 16 | uint32_t(field(v, masks[1])) << 8 |
                    field(v, masks[2]);
                // 32-bit rows carry alpha in their top byte (or its mask); only
                // alpha blends look at it.
                bool standard = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
                // Without an alpha mask the top byte is taken as it is, so a file that leaves it
                // zero decodes as fully transparent. 16-bit rows and unusual masks without alpha
                // come out opaque.
                if (l.bitCount == 32 && !masks[3] && standard)
                    c |= v & 0xFF000000u;
                else if (l.bitCount == 32 && masks[3])
                    c |= uint32_t(field(v, masks[3])) << 24;
                else
                    c |= 0xFF000000u;
                break;
            }
            }
            canvas.put(x, row, c);
        }
    }
    return {};
}

} // namespace

base::Result<Pixels> decodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    auto layout = parseLayout(info);
    if (!layout)
        return layout.error();
    const Layout& l = layout.value();
    auto palette = readPalette(l, info);
    if (!palette)
        return palette.error();
    Canvas canvas(l, palette.value());
    const bool runLength = l.compression == BI_RLE8 || l.compression == BI_RLE4;
    // Run-length data has no fixed row size, so it cannot share the row decoder. On an error the
    // half-filled canvas is discarded.
    if (auto st = runLength ? decodeRunLength(l, bits, canvas) : decodeRows(l, bits, canvas); !st)
        return st.error();
    return canvas.take();
}

// Must agree with parseLayout and readPalette on where things lie, since the decoder sees only the
// bytes counted here. The outputs are set only when it returns true.
bool dibBlockSizes(const BITMAPINFOHEADER& h, size_t& headerBytes, size_t& bitsBytes) {
    if (h.biSize < 40 || h.biSize > 124 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return false;
    uint64_t w = uint64_t(h.biWidth), rows = uint64_t(std::abs(int64_t(h.biHeight)));
    if (!kDibLimit.admits(w, rows))
        return false;
    if (!knownBitCount(h.biBitCount))
        return false;
    // The length of run-length data does not follow from the picture size, and the caller gives
    // only a pointer.
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return false;
    uint32_t colours = 0;
    // The same cap as in readPalette. An 8-bit DIB with 16 colours used has 40 + 16 * 4 = 104
    // header bytes.
    if (h.biBitCount <= 8)
        colours = h.biClrUsed ? std::min<uint32_t>(h.biClrUsed, 1u << h.biBitCount) : 1u << h.biBitCount;
    headerBytes =
        h.biSize + size_t(colours) * 4 + (h.biCompression == BI_BITFIELDS && h.biSize == 40 ? 12 : 0);
    bitsBytes = size_t(((w * h.biBitCount + 31) / 32) * 4 * rows);
    return true;
}

namespace detail {

bool decodeDib(const BITMAPINFO* info, const void* bits, UINT usage, DecodedDib& out) {
    if (!info || !bits || usage != DIB_RGB_COLORS || info->bmiHeader.biPlanes != 1)
        return false;
    size_t headerBytes = 0, bitsBytes = 0;
    if (!dibBlockSizes(info->bmiHeader, headerBytes, bitsBytes))
        return false;
    // The draw:: prefix is needed, as this function's own name hides the outer decodeDib.
    auto pixels = draw::decodeDib({reinterpret_cast<const std::uint8_t*>(info), headerBytes},
                                  {static_cast<const std::uint8_t*>(bits), bitsBytes});
    if (!pixels)
        return false;
    Pixels& p = pixels.value();
    for (std::uint32_t& c : p.argb)
        c |= 0xFF000000u; // the drawing calls paint DIBs opaque
    out.width = p.width;
    out.height = p.height;
    out.pixels = std::move(p.argb);
    return true;
}

} // namespace detail

} // namespace draw
