#include "images/Picture.h"

#include "DeclaredSize.h"

#include "process/Isolated.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstring>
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

// The one-byte answer of a child whose picture decoded larger than its
// headers said (and than this program takes).
constexpr char kTooLarge = 2;

// Runs in a child process: the picture decoded by wx, as its width and
// height and then the pixels (four bytes each), or one zero byte when wx
// refuses it.
std::string decodeWithWx(const std::vector<uint8_t>& bytes, wxBitmapType type) {
    wxLogNull quiet; // decoder complaints would otherwise go to a log window or stderr
    // Damaged data fails the decoders' asserts once per pixel run, each
    // with a symbolised stack: seconds per picture. This is the child; the
    // program's own handler is untouched.
    wxSetAssertHandler(nullptr);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    if (!image.LoadFile(in, type, 0) || !image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return std::string(1, '\0');
    const uint32_t width = uint32_t(image.GetWidth()), height = uint32_t(image.GetHeight());
    if (uint64_t(width) * height > draw::kDibLimit.pixels)
        return std::string(1, kTooLarge);
    std::string out(1 + 8 + size_t(width) * height * 4, '\0');
    out[0] = 1;
    std::memcpy(out.data() + 1, &width, 4);
    std::memcpy(out.data() + 5, &height, 4);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    bool mask = image.HasMask();
    unsigned char mr = mask ? image.GetMaskRed() : 0, mg = mask ? image.GetMaskGreen() : 0,
                  mb = mask ? image.GetMaskBlue() : 0;
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
        unsigned char r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        uint32_t a = alpha ? alpha[i] : 255;
        if (mask && r == mr && g == mg && b == mb)
            a = 0;
        const uint32_t argb = a << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        std::memcpy(out.data() + 9 + 4 * i, &argb, 4);
    }
    return out;
}

// wx's decoders read outside their buffers on crafted files (its GIF
// decoder among them), so they run where that cannot take the program down.
wxBitmapType wxTypeOf(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
        return wxBITMAP_TYPE_BMP;
    case PictureFormat::Png:
        return wxBITMAP_TYPE_PNG;
    case PictureFormat::Gif:
        return wxBITMAP_TYPE_GIF;
    case PictureFormat::Jpeg:
        return wxBITMAP_TYPE_JPEG;
    case PictureFormat::Tiff:
        return wxBITMAP_TYPE_TIFF;
    }
    return wxBITMAP_TYPE_ANY;
}

base::Result<emf::Pixels> fromWx(const std::vector<uint8_t>& bytes) {
    auto format = checkDeclaredSize(bytes);
    if (!format)
        return format.error();
    ensureWx();
    const wxBitmapType type = wxTypeOf(format.value());
    auto answer = process::runIsolated([&] { return decodeWithWx(bytes, type); });
    if (!answer)
        return base::Error{NotAPicture, "the picture's decoder failed (" + answer.error().text + ")"};
    const std::string& a = answer.value();
    if (a.size() == 1 && a[0] == 0)
        return base::Error{NotAPicture, "not a picture this program reads"};
    if (a.size() == 1 && a[0] == kTooLarge)
        return base::Error{NotAPicture,
                           "the picture decodes to more than the 64 megapixels this program takes"};
    uint32_t width = 0, height = 0;
    if (a.size() >= 9) {
        std::memcpy(&width, a.data() + 1, 4);
        std::memcpy(&height, a.data() + 5, 4);
    }
    if (a.size() < 9 || a[0] != 1 || width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
        (a.size() - 9) / 4 / width != height || (a.size() - 9) % (4 * size_t(width)) != 0)
        return base::Error{NotAPicture, "the picture's decoder gave no pixels"};
    emf::Pixels p;
    p.width = int32_t(width);
    p.height = int32_t(height);
    p.argb.resize(size_t(width) * height);
    std::memcpy(p.argb.data(), a.data() + 9, p.argb.size() * 4);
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
