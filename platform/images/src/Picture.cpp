/*
 * Reads a whole picture file into memory, looks at its first bytes and turns it into 32-bit ARGB
 * pixels. BMP files and packed DIBs go to the emf decoder first; other content, and whatever that
 * decoder refuses, goes to wxImage. Both routes return the same Pixels type, so callers cannot
 * tell which one ran. The wx route sets the library up once and then runs under one lock, while
 * the emf route takes no lock here.
 */
#include "images/Picture.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <fstream>
#include <mutex>

namespace images {

namespace {

constexpr size_t kMaxFile = 256u << 20;

// The caller must make sure that off + 3 is inside the buffer. Each byte is widened before the
// shift, so a top byte of 128 or more does not overflow a signed int.
uint32_t le32(const std::vector<uint8_t>& b, size_t off) {
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
           uint32_t(b[off + 3]) << 24;
}

// wxImage needs its handlers, and wx itself initialised, even without a window.
void ensureWx() {
    // call_once makes simultaneous first calls wait for one setup, and the static initializer
    // keeps wx alive until the program ends. FindHandler avoids a second copy of a handler
    // registered elsewhere; wxImage owns the ones added here.
    static std::once_flag once;
    std::call_once(once, [] {
        static wxInitializer init;
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            wxImage::AddHandler(new wxJPEGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
            wxImage::AddHandler(new wxGIFHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_TIFF))
            wxImage::AddHandler(new wxTIFFHandler);
    });
}

base::Result<emf::Pixels> fromWx(const std::vector<uint8_t>& bytes) {
    ensureWx();
    static std::mutex lock; // wx's handler list and decoders are not thread-safe
    std::lock_guard guard(lock);
    wxLogNull quiet; // decoder complaints would otherwise go to a log window or stderr
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    // The ANY type lets the handlers examine the content, and index 0 picks the first frame or
    // page.
    if (!image.LoadFile(in, wxBITMAP_TYPE_ANY, 0) || !image.IsOk())
        return base::Error{NotAPicture, "not a picture this program reads"};
    emf::Pixels p;
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    if (p.width <= 0 || p.height <= 0)
        return base::Error{NotAPicture, "empty picture"};
    p.argb.resize(size_t(p.width) * size_t(p.height));
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    bool mask = image.HasMask();
    unsigned char mr = mask ? image.GetMaskRed() : 0, mg = mask ? image.GetMaskGreen() : 0,
                  mb = mask ? image.GetMaskBlue() : 0;
    for (size_t i = 0; i < p.argb.size(); ++i) {
        unsigned char r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        uint32_t a = alpha ? alpha[i] : 255;
        if (mask && r == mr && g == mg && b == mb)
            a = 0;
        // A pixel matching the mask colour gets alpha 0 even if the alpha plane says otherwise,
        // but keeps its colour: masked white becomes 0x00FFFFFF, opaque red 0xFFFF0000.
        p.argb[i] = a << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    return p;
}

// BMP files and packed DIBs go through our own decoder, which knows the core
// header and both run-length codings.
bool isBmp(const std::vector<uint8_t>& b) {
    // 26 bytes cover the 14-byte file header and the smallest DIB header, so reading the offset at
    // byte 10 stays in range.
    return b.size() >= 26 && b[0] == 'B' && b[1] == 'M';
}
bool isPackedDib(const std::vector<uint8_t>& b) {
    if (b.size() < 16)
        return false;
    // A packed DIB has no signature, only its own header size in front. Other data can match by
    // chance, which is why a failed decode still goes on to wx.
    uint32_t h = le32(b, 0);
    return h == 12 || h == 40 || h == 52 || h == 56 || h == 64 || h == 108 || h == 124;
}

base::Result<emf::Pixels> fromDib(std::span<const uint8_t> dib, std::span<const uint8_t> bits) {
    auto p = emf::decodeDib(dib, bits);
    if (!p)
        return base::Error{NotAPicture, p.error().text};
    return p;
}

} // namespace

base::Result<emf::Pixels> loadPicture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return base::Error{IoError, "cannot open " + path.string()};
    std::vector<uint8_t> bytes;
    char buf[65536];
    // The loop may run one chunk past the limit, which lets the check below tell a file of exactly
    // 256 MiB, which is accepted, from a larger one.
    while (in && bytes.size() <= kMaxFile) {
        in.read(buf, sizeof buf);
        bytes.insert(bytes.end(), buf, buf + in.gcount());
    }
    // Reaching the end sets the fail bit too, so only bad() singles out a real read error.
    if (in.bad())
        return base::Error{IoError, "cannot read " + path.string()};
    if (bytes.size() > kMaxFile)
        return base::Error{NotAPicture, "picture file larger than 256 MiB"};
    std::span<const uint8_t> all(bytes);
    if (isBmp(bytes)) {
        uint32_t offBits = le32(bytes, 10);
        // The lower bound keeps offBits - 14 from wrapping. With an offset of 1078, header and
        // palette are the 1064 bytes from 14 on, and the pixels start at 1078.
        if (offBits >= 14 + 12 && offBits <= bytes.size()) {
            auto p = fromDib(all.subspan(14, offBits - 14), all.subspan(offBits));
            if (p)
                return p;
        }
        return fromWx(bytes);
    }
    if (isPackedDib(bytes)) {
        // With no file header to give the pixel offset, the split has to work out where header and
        // palette end.
        auto split = emf::splitPackedDib(all);
        if (split) {
            uint32_t head = split.value().headerBytes;
            auto p = fromDib(all.first(head), all.subspan(head));
            if (p)
                return p;
        }
    }
    return fromWx(bytes);
}

} // namespace images
