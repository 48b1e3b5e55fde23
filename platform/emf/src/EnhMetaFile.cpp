/*
 * Turns the bytes of a metafile into a checked EnhMetaFile and writes it back to disk. load()
 * reads the file and passes it to fromBytes(), which first converts WMF input; both kinds then go
 * through fromEmf(), where the header is parsed, the records are walked and their offsets are
 * kept. readHeader() takes a shorter way that looks at the start of a file and checks no records.
 */
#include "emf/EnhMetaFile.h"

#include "EmfFormat.h"
#include "RecordCheck.h"
#include "WmfConvert.h"
#include "files/AtomicFile.h"

#include <fstream>

namespace emf {
using namespace fmt;

namespace {

base::Error malformed(std::string text) {
    return base::Error{Malformed, std::move(text)};
}

Rect rectAt(std::span<const uint8_t> b, size_t off) {
    return Rect{i32(b, off), i32(b, off + 4), i32(b, off + 8), i32(b, off + 12)};
}

// Returns at most limit bytes. A longer file is cut there without an error, so a caller that
// refuses long files has to ask for one byte more than it accepts.
base::Result<std::vector<uint8_t>> readFile(const std::filesystem::path& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return base::Error{IoError, "cannot open " + path.string()};
    std::vector<uint8_t> bytes;
    char buf[65536];
    while (in && bytes.size() < limit) {
        in.read(buf, std::streamsize(std::min(sizeof buf, limit - bytes.size())));
        // The last read may come up short and set the fail state, but its gcount() bytes still
        // count.
        bytes.insert(bytes.end(), buf, buf + in.gcount());
    }
    if (in.bad())
        return base::Error{IoError, "cannot read " + path.string()};
    return bytes;
}

base::Result<Header> parseHeader(std::span<const uint8_t> b) {
    // The length test must stay first, because the reads at 0 and 40 rely on it.
    if (b.size() < kHeaderMin || u32(b, 0) != HEADER || u32(b, 40) != kSignature)
        return base::Error{NotAMetafile, "no enhanced metafile header"};
    uint32_t size = u32(b, 4);
    if (size < kHeaderMin || size % 4 || size > b.size())
        return malformed("header size " + std::to_string(size));
    Header h;
    h.bounds = rectAt(b, 8);
    h.frame = rectAt(b, 24);
    h.records = u32(b, 52);
    h.handles = u16(b, 56);
    h.device = Size{i32(b, 72), i32(b, 76)};
    h.millimeters = Size{i32(b, 80), i32(b, 84)};
    uint32_t chars = u32(b, 60), off = u32(b, 64);
    if (chars) {
        // The byte count is formed in 64 bits: in 32 bits, 0x80000000 characters would wrap to 0
        // bytes.
        if (!detail::fits(off, uint64_t(chars) * 2, size))
            return malformed("description beyond the header");
        for (uint32_t i = 0; i < chars; ++i)
            h.description.push_back(char16_t(u16(b, off + 2 * i)));
    }
    return h;
}

} // namespace

base::Result<EnhMetaFile> EnhMetaFile::fromBytes(std::span<const uint8_t> bytes) {
    if (detail::looksLikeWmf(bytes)) {
        auto converted = detail::wmfToEmf(bytes);
        if (!converted)
            return converted.error();
        auto file = fromEmf(std::move(converted).value());
        if (file)
            file.value().m_fromWmf = true;
        return file;
    }
    return fromEmf(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

base::Result<EnhMetaFile> EnhMetaFile::fromEmf(std::vector<uint8_t> bytes) {
    auto header = parseHeader(bytes);
    if (!header)
        return header.error();
    EnhMetaFile file;
    file.m_header = std::move(header).value();
    std::span<const uint8_t> all(bytes);
    size_t off = 0;
    bool ended = false;
    // Starts at 0, so the header is m_offsets[0]. Sizes are compared with the bytes left instead
    // of adding to off, and a size below 8 is refused because the walk could otherwise stand
    // still.
    while (off < all.size()) {
        if (all.size() - off < 8)
            return malformed("record header cut off at byte " + std::to_string(off));
        uint32_t type = u32(all, off), size = u32(all, off + 4);
        if (size < 8 || size % 4 || size > all.size() - off)
            return malformed("record " + std::to_string(type) + " at byte " + std::to_string(off) +
                             " has size " + std::to_string(size));
        if (type == HEADER && off != 0)
            return malformed("a second header at byte " + std::to_string(off));
        if (auto st = detail::checkRecord(type, all.subspan(off, size)); !st)
            return base::Error{Malformed, st.error().text + " at byte " + std::to_string(off)};
        file.m_offsets.push_back(uint32_t(off));
        off += size;
        if (type == EOF_) {
            ended = true;
            break;
        }
    }
    if (!ended)
        return malformed("no end-of-file record");
    // Bytes after the end-of-file record are dropped, so save() writes the records alone.
    bytes.resize(off);
    file.m_bytes = std::move(bytes);
    return file;
}

base::Result<EnhMetaFile> EnhMetaFile::load(const std::filesystem::path& path) {
    // Preview pictures are small; anything past this is not one we draw.
    constexpr size_t kLimit = 256u << 20;
    // The extra byte tells a file of exactly 256 MiB, which passes, from a longer one.
    auto bytes = readFile(path, kLimit + 1);
    if (!bytes)
        return bytes.error();
    if (bytes.value().size() > kLimit)
        return malformed("metafile larger than 256 MiB");
    return fromBytes(bytes.value());
}

base::Status EnhMetaFile::save(const std::filesystem::path& path) const {
    auto saved = files::saveFile(
        path, std::string_view(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()));
    if (!saved)
        return base::Error{IoError, saved.error().text};
    return {};
}

// Cannot use parseHeader(): a description can make the header record longer than the kHeaderFull
// bytes read here, and the size check would refuse it. The description therefore stays empty. WMF
// files are not converted and give NotAMetafile.
base::Result<Header> readHeader(const std::filesystem::path& path) {
    auto bytes = readFile(path, kHeaderFull);
    if (!bytes)
        return bytes.error();
    auto& b = bytes.value();
    if (b.size() < kHeaderMin || u32(b, 0) != HEADER || u32(b, 40) != kSignature)
        return base::Error{NotAMetafile, "no enhanced metafile header"};
    Header h;
    h.bounds = rectAt(b, 8);
    h.frame = rectAt(b, 24);
    h.records = u32(b, 52);
    h.handles = u16(b, 56);
    h.device = Size{i32(b, 72), i32(b, 76)};
    h.millimeters = Size{i32(b, 80), i32(b, 84)};
    return h;
}

} // namespace emf
