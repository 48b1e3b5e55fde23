/*
 * Rebuilds the Workbook stream from the compound file and reads typed cell values out of its
 * records. CompoundFile follows sector chains through the file's allocation tables and joins the
 * stream in one string; readBiffExactTypes then walks the globals for cell formats and sheet
 * offsets, and runs readSheet once per worksheet. The globals come first because they decide
 * whether a formula's number is a date. A broken container gives an empty map, while a record cut
 * short ends its walk and keeps what was found so far.
 */
#include "BiffTypes.h"

#include "NumberFormats.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace spreadsheet {
namespace {

// Compound file layout: a 512-byte header, then sectors numbered from 0.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFA;

// BIFF8 record types.
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kBoolErr = 0x0205,
                        kFormula = 0x0006, kString = 0x0207, kXf = 0x00E0, kFormat = 0x041E;

// Low byte first, so the bytes 09 08 read as 0x0809. Past the end it answers 0 instead of reading
// out of bounds.
std::uint16_t u16(std::string_view s, size_t at) {
    return at + 2 <= s.size() ? std::uint16_t(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8) : 0;
}
std::uint32_t u32(std::string_view s, size_t at) {
    return at + 4 <= s.size() ? std::uint32_t(u16(s, at)) | std::uint32_t(u16(s, at + 2)) << 16 : 0;
}

// Views the file's bytes without owning them, so they must outlive the object. stream() sets
// m_sector and fills m_fat before it follows any chain, as sectorAt and chain depend on them.
class CompoundFile {
public:
    explicit CompoundFile(std::string_view file) : m_file(file) {}

    std::optional<std::string> stream(const char16_t* wanted) {
        if (m_file.size() < 512)
            return std::nullopt;
        const unsigned shift = u16(m_file, 0x1E);
        const unsigned miniShift = u16(m_file, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return std::nullopt;
        m_sector = size_t(1) << shift;
        if (!readFat())
            return std::nullopt;
        const auto dir =
            chain(u32(m_file, 0x30), m_fat, m_sector, [&](std::uint32_t n) { return sectorAt(n); });
        if (!dir)
            return std::nullopt;
        const std::uint32_t cutoff = u32(m_file, 0x38);
        std::optional<std::string> ministream;
        for (size_t e = 0; e + 128 <= dir->size(); e += 128) {
            const std::string_view entry = std::string_view(*dir).substr(e, 128);
            const unsigned nameBytes = u16(entry, 0x40);
            const unsigned type = std::uint8_t(entry[0x42]);
            const std::uint32_t start = u32(entry, 0x74), size = u32(entry, 0x78);
            if (e == 0 && type == 5) { // the root holds the mini stream
                // The root is entry 0, so the mini stream is ready before any stream entry that
                // needs it.
                ministream = chain(start, m_fat, m_sector, [&](std::uint32_t n) { return sectorAt(n); });
                if (ministream)
                    ministream->resize(std::min<size_t>(ministream->size(), size));
                continue;
            }
            if (type != 2 || nameBytes < 2 || nameBytes > 64 || !sameName(entry, nameBytes, wanted))
                continue;
            std::optional<std::string> data;
            // Streams shorter than the cutoff live in 64-byte units inside the mini stream, with a
            // table of their own; the others take whole sectors of the file.
            if (size < cutoff) {
                if (!ministream || !readMiniFat())
                    return std::nullopt;
                const std::string& mini = *ministream;
                data = chain(start, m_miniFat, 64, [&](std::uint32_t n) -> std::optional<std::string_view> {
                    if ((size_t(n) + 1) * 64 > mini.size())
                        return std::nullopt;
                    return std::string_view(mini).substr(size_t(n) * 64, 64);
                });
            } else {
                data = chain(start, m_fat, m_sector, [&](std::uint32_t n) { return sectorAt(n); });
            }
            // A chain holds whole units, so it is normally longer than the stream: 100 bytes take
            // two 64-byte units, 128 bytes, and are cut back to 100. A shorter chain is refused.
            if (!data || data->size() < size)
                return std::nullopt;
            data->resize(size);
            return data;
        }
        return std::nullopt;
    }

private:
    std::optional<std::string_view> sectorAt(std::uint32_t n) const {
        // Sector 0 starts one sector into the file, after the header: with 512-byte sectors,
        // sector 3 starts at 2048.
        const size_t at = (size_t(n) + 1) * m_sector;
        if (n > kMaxRegular || at + m_sector > m_file.size())
            return std::nullopt;
        return m_file.substr(at, m_sector);
    }

    static bool sameName(std::string_view entry, unsigned nameBytes, const char16_t* wanted) {
        // The stored length is in bytes and includes the closing null: "Workbook" has 18 bytes, so
        // 18 / 2 - 1 = 8 characters.
        const size_t n = nameBytes / 2 - 1;
        if (std::char_traits<char16_t>::length(wanted) != n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (u16(entry, i * 2) != wanted[i])
                return false;
        return true;
    }

    // A chain of sectors through a table; a chain longer than the table has
    // entries loops and is refused.
    template <typename Fetch>
    static std::optional<std::string> chain(std::uint32_t first, const std::vector<std::uint32_t>& table,
                                            size_t unit, Fetch fetch) {
        std::string out;
        size_t steps = 0;
        // table[n] names the sector after n. A marker other than the end of chain lies beyond the
        // table and is refused; a first number that is already the end gives an empty result.
        for (std::uint32_t n = first; n != kEndOfChain; n = table[n]) {
            if (n >= table.size() || ++steps > table.size())
                return std::nullopt;
            const auto piece = fetch(n);
            if (!piece || piece->size() != unit)
                return std::nullopt;
            out.append(*piece);
        }
        return out;
    }

    // Collects the FAT's own sector numbers, from 109 slots in the header and then the DIFAT
    // chain, and joins those sectors in that order. The order matters: entry n of m_fat is the
    // successor of sector n.
    bool readFat() {
        std::vector<std::uint32_t> fatSectors;
        for (size_t i = 0; i < 109; ++i) {
            const std::uint32_t s = u32(m_file, 0x4C + i * 4);
            if (s <= kMaxRegular)
                fatSectors.push_back(s);
        }
        // Neither the DIFAT chain nor the FAT can have more sectors than the
        // file: a chain that comes round again is refused.
        const size_t sectors = m_file.size() / m_sector;
        std::uint32_t difat = u32(m_file, 0x44);
        for (std::uint32_t k = 0, count = u32(m_file, 0x48); k < count && difat <= kMaxRegular; ++k) {
            if (k >= sectors || fatSectors.size() > sectors)
                return false;
            const auto sector = sectorAt(difat);
            if (!sector)
                return false;
            // The last number in a DIFAT sector names the next one, so 512 bytes hold 127 entries
            // and a link.
            const size_t per = m_sector / 4 - 1;
            for (size_t i = 0; i < per; ++i) {
                const std::uint32_t s = u32(*sector, i * 4);
                if (s <= kMaxRegular)
                    fatSectors.push_back(s);
            }
            difat = u32(*sector, per * 4);
        }
        if (fatSectors.size() > sectors)
            return false;
        for (const std::uint32_t s : fatSectors) {
            const auto sector = sectorAt(s);
            if (!sector)
                return false;
            for (size_t i = 0; i < m_sector; i += 4)
                m_fat.push_back(u32(*sector, i));
        }
        return !m_fat.empty();
    }

    // Loaded only when a short stream is met, and kept for later calls; it needs m_fat, since the
    // mini table is itself a chain of ordinary sectors.
    bool readMiniFat() {
        if (!m_miniFat.empty())
            return true;
        const auto data =
            chain(u32(m_file, 0x3C), m_fat, m_sector, [&](std::uint32_t n) { return sectorAt(n); });
        if (!data)
            return false;
        for (size_t i = 0; i + 4 <= data->size(); i += 4)
            m_miniFat.push_back(u32(*data, i));
        return true;
    }

    std::string_view m_file;
    size_t m_sector = 512;
    std::vector<std::uint32_t> m_fat, m_miniFat;
};

CString errorText(unsigned code) {
    switch (code) {
    case 0x00:
        return u"#NULL!";
    case 0x07:
        return u"#DIV/0!";
    case 0x0F:
        return u"#VALUE!";
    case 0x17:
        return u"#REF!";
    case 0x1D:
        return u"#NAME?";
    case 0x24:
        return u"#NUM!";
    default:
        return u"#N/A";
    }
}

// An 8-bit (Latin-1) or UTF-16LE string of count characters at rec[at].
std::string biffString(std::string_view rec, size_t at, size_t count, bool wide) {
    // count is in characters, so a wide string takes 2 * count bytes; one that runs past the
    // record is cut where the record ends.
    std::u16string text;
    for (size_t i = 0; i < count; ++i) {
        const size_t pos = at + i * (wide ? 2 : 1);
        if (pos + (wide ? 2 : 1) > rec.size())
            break;
        text += wide ? char16_t(u16(rec, pos)) : char16_t(std::uint8_t(rec[pos]));
    }
    return CString(text).toUtf8();
}

struct Globals {
    std::vector<bool> dateXf; // by cell format index
};

void readSheet(std::string_view stream, size_t at, const Globals& globals,
               std::map<std::pair<int, int>, CellValue>& out) {
    bool first = true;
    std::optional<std::pair<int, int>> pendingString; // a formula whose text result follows
    while (at + 4 <= stream.size()) {
        const std::uint16_t type = u16(stream, at), size = u16(stream, at + 2);
        if (at + 4 + size > stream.size())
            return;
        const std::string_view rec = stream.substr(at + 4, size);
        at += 4 + size;
        // The offset given by the globals has to land on a BOF record; otherwise the sheet gives
        // nothing.
        if (first && type != kBof)
            return;
        first = false;
        if (type == kEof)
            return;
        if (type == kString && pendingString && size >= 3) {
            out[*pendingString] =
                CellValue::ofText(CString::fromUtf8(biffString(rec, 3, u16(rec, 0), rec[2] & 1)));
            pendingString.reset();
            continue;
        }
        pendingString.reset();
        if (type == kBoolErr && size >= 8) {
            const std::pair<int, int> cell{u16(rec, 0) + 1, u16(rec, 2) + 1};
            out[cell] = rec[7] ? CellValue::ofError(errorText(std::uint8_t(rec[6])))
                               : CellValue::ofBoolean(rec[6] != 0);
        } else if (type == kFormula && size >= 14) {
            const std::pair<int, int> cell{u16(rec, 0) + 1, u16(rec, 2) + 1};
            // The result takes bytes 6 to 13. When the last two are 0xFFFF it is no number: byte 6
            // gives the kind and byte 8 the boolean or error code.
            if (u16(rec, 12) != 0xFFFF) { // the result is a number
                double v;
                std::memcpy(&v, rec.data() + 6, 8);
                const unsigned xf = u16(rec, 4);
                out[cell] = xf < globals.dateXf.size() && globals.dateXf[xf] ? CellValue::ofDate(v)
                                                                             : CellValue::ofNumber(v);
            } else if (rec[6] == 0) {
                pendingString = cell;
            } else if (rec[6] == 1) {
                out[cell] = CellValue::ofBoolean(rec[8] != 0);
            } else if (rec[6] == 2) {
                out[cell] = CellValue::ofError(errorText(std::uint8_t(rec[8])));
            } else if (rec[6] == 3) {
                // An empty text result is complete here; no STRING record is awaited.
                out[cell] = CellValue::ofText(CString());
            }
        }
    }
}

} // namespace

BiffCellTypes readBiffExactTypes(std::string_view file) {
    BiffCellTypes types;
    CompoundFile cfb(file);
    const auto stream = cfb.stream(u"Workbook");
    if (!stream)
        return types;
    const std::string_view s = *stream;
    // The globals: formats, cell formats, and BOUNDSHEET records giving each
    // sheet's name and position.
    Globals globals;
    std::map<unsigned, std::string> formats;
    std::vector<unsigned> xfFormats;
    std::vector<std::pair<std::string, std::uint32_t>> sheets;
    for (size_t at = 0; at + 4 <= s.size();) {
        const std::uint16_t type = u16(s, at), size = u16(s, at + 2);
        if (at + 4 + size > s.size())
            break;
        const std::string_view rec = s.substr(at + 4, size);
        at += 4 + size;
        if (type == kEof)
            break;
        // Both strings carry a flag byte whose low bit means two-byte characters; a format's
        // length takes two bytes, a sheet name's just one.
        if (type == kFormat && size >= 5)
            formats[u16(rec, 0)] = biffString(rec, 5, u16(rec, 2), rec[4] & 1);
        else if (type == kXf && size >= 4)
            xfFormats.push_back(u16(rec, 2));
        else if (type == kBoundSheet && size >= 8 && rec[5] == 0) // worksheets only
            sheets.emplace_back(biffString(rec, 8, std::uint8_t(rec[6]), rec[7] & 1), u32(rec, 0));
    }
    // Resolved after the walk, so a cell format may come before the format it names. A code
    // defined in the file wins over the built-in number table. One entry per XF record keeps
    // positions equal to the indexes that cells use.
    for (const unsigned f : xfFormats) {
        const auto it = formats.find(f);
        globals.dateXf.push_back(it != formats.end() ? dateFormatCode(it->second)
                                                     : builtinDateFormat(int(f)));
    }
    // Offsets count from the start of the stream. A sheet without such cells still gets an empty
    // entry.
    for (const auto& [name, offset] : sheets)
        readSheet(s, offset, globals, types[name]);
    return types;
}

} // namespace spreadsheet
