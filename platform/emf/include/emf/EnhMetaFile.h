// An enhanced metafile held in memory after its every record was checked:
// sizes, counts and offsets lie inside the record and the file, the header
// comes first and the end-of-file record last. Windows metafiles are read
// too and turned into the same records, so callers only ever see EMF.
#pragma once
#include "base/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace emf {

// GDI's RECTL: inclusive corners in the unit its owner names.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int32_t cx = 0, cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Header {
    Rect bounds;      // device units of the reference device, what was drawn
    Rect frame;       // 0.01 mm
    Size device;      // reference device in pixels
    Size millimeters; // reference device in millimetres
    uint32_t records = 0;
    uint16_t handles = 0;
    std::u16string description;
};

// Error codes of this layer.
enum ErrorCode : int {
    NotAMetafile = 1, // neither EMF nor WMF
    Malformed = 2,    // a size, count or offset that does not fit
    IoError = 3,
};

class EnhMetaFile {
public:
    // Checks the bytes; a WMF is converted. Never reads outside `bytes`.
    static base::Result<EnhMetaFile> fromBytes(std::span<const uint8_t> bytes);
    static base::Result<EnhMetaFile> load(const std::filesystem::path& path);

    const Header& header() const { return m_header; }
    // The EMF bytes (the converted ones for a WMF).
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    // Offsets of the records from the header to the end-of-file record.
    const std::vector<uint32_t>& recordOffsets() const { return m_offsets; }
    bool convertedFromWmf() const { return m_fromWmf; }

    base::Status save(const std::filesystem::path& path) const;

private:
    EnhMetaFile() = default;
    static base::Result<EnhMetaFile> fromEmf(std::vector<uint8_t> bytes);

    Header m_header;
    std::vector<uint8_t> m_bytes;
    std::vector<uint32_t> m_offsets;
    bool m_fromWmf = false;
};

// The 108 leading bytes of an EMF file read as its header, without checking
// the records behind it: what a painter needs to size a picture.
base::Result<Header> readHeader(const std::filesystem::path& path);

} // namespace emf
