#include "DeclaredSize.h"

#include "images/Picture.h"

#include "draw/Dib.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace images {
namespace {

using Bytes = std::span<const std::uint8_t>;

// wx keeps every frame of a GIF, one byte per pixel each.
constexpr std::uint64_t kGifFramesLimit = draw::kDibLimit.pixels * 4;

std::uint64_t be(Bytes b, size_t off, size_t n) {
    std::uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = v << 8 | b[off + i];
    return v;
}
std::uint64_t le(Bytes b, size_t off, size_t n) {
    std::uint64_t v = 0;
    for (size_t i = n; i-- > 0;)
        v = v << 8 | b[off + i];
    return v;
}

bool starts(Bytes b, std::initializer_list<std::uint8_t> sig) {
    if (b.size() < sig.size())
        return false;
    size_t i = 0;
    for (std::uint8_t c : sig)
        if (b[i++] != c)
            return false;
    return true;
}

// Accumulates declared frames; the first one over the limit is the answer.
struct Frames {
    std::uint64_t total = 0;
    std::uint64_t totalLimit = draw::kDibLimit.pixels;
    std::uint64_t width = 0, height = 0;
    bool tooLarge = false;
    void add(std::uint64_t w, std::uint64_t h) {
        if (tooLarge)
            return;
        total += w * h; // w, h < 2^32: no overflow
        if (w * h > draw::kDibLimit.pixels || total > totalLimit) {
            tooLarge = true;
            width = w;
            height = h;
        }
    }
};

void pngFrames(Bytes b, Frames& f) {
    // Signature, then IHDR first: length, type, width, height.
    if (b.size() >= 24 && b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R')
        f.add(be(b, 16, 4), be(b, 20, 4));
}

// Skips sub-blocks from off; answers the offset after the terminator, or the
// file's end when they run past it.
size_t skipGifSubBlocks(Bytes b, size_t off) {
    while (off < b.size()) {
        const size_t n = b[off];
        off += 1 + n;
        if (n == 0)
            return off;
    }
    return b.size();
}

// Walks the blocks as the toolkit's decoder does, so that every frame it
// would allocate is seen: bytes that start no block are passed over one at
// a time, and a graphic control extension is six bytes whatever its length
// byte says.
void gifFrames(Bytes b, Frames& f) {
    if (b.size() < 13)
        return;
    f.totalLimit = kGifFramesLimit;
    f.add(le(b, 6, 2), le(b, 8, 2));
    size_t off = 13;
    if (b[10] & 0x80)
        off += 3u << ((b[10] & 7) + 1);
    while (off < b.size() && !f.tooLarge) {
        const std::uint8_t kind = b[off];
        if (kind == 0x3B) {
            return;
        } else if (kind == 0x21) {
            off = off + 1 < b.size() && b[off + 1] == 0xF9 ? off + 2 + 6 : skipGifSubBlocks(b, off + 2);
        } else if (kind == 0x2C) {
            if (off + 10 > b.size())
                return;
            f.add(le(b, off + 5, 2), le(b, off + 7, 2));
            const std::uint8_t flags = b[off + 9];
            off += 10;
            if (flags & 0x80)
                off += 3u << ((flags & 7) + 1);
            off = skipGifSubBlocks(b, off + 1); // past the LZW code size
        } else {
            ++off;
        }
    }
}

void jpegFrames(Bytes b, Frames& f) {
    size_t off = 2;
    while (off + 4 <= b.size()) {
        if (b[off] != 0xFF)
            return;
        const std::uint8_t marker = b[off + 1];
        if (marker == 0xFF) { // fill byte
            ++off;
            continue;
        }
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            off += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return; // scan data or the end: every frame header comes before
        const size_t length = size_t(be(b, off + 2, 2));
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && off + 9 <= b.size())
            f.add(be(b, off + 7, 2), be(b, off + 5, 2));
        if (length < 2)
            return;
        off += 2 + length;
    }
}

// The first directory's ImageWidth and ImageLength: wx loads the first page.
void tiffFrames(Bytes b, Frames& f) {
    const bool little = b[0] == 'I';
    auto get = [&](size_t off, size_t n) { return little ? le(b, off, n) : be(b, off, n); };
    const bool big = get(2, 2) == 43;
    const size_t headerSize = big ? 16 : 8, countSize = big ? 8 : 2, entrySize = big ? 20 : 12;
    if (b.size() < headerSize)
        return;
    const std::uint64_t ifd = big ? get(8, 8) : get(4, 4);
    if (ifd > b.size() || b.size() - ifd < countSize)
        return;
    const std::uint64_t count = get(size_t(ifd), countSize);
    std::uint64_t width = 0, height = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = ifd + countSize + i * entrySize;
        if (at > b.size() || b.size() - at < entrySize)
            break;
        const std::uint64_t tag = get(size_t(at), 2), type = get(size_t(at) + 2, 2);
        const size_t value = size_t(at) + (big ? 12 : 8);
        const std::uint64_t v = type == 3    ? get(value, 2)
                                : type == 4  ? get(value, 4)
                                : type == 16 ? get(value, 8)
                                             : 0;
        if (tag == 256)
            width = v;
        else if (tag == 257)
            height = v;
    }
    // A 64-bit size is clamped: past 2^32 it is over the limit either way.
    f.add(std::min<std::uint64_t>(width, 0xFFFFFFFFu), std::min<std::uint64_t>(height, 0xFFFFFFFFu));
}

void bmpFrames(Bytes b, Frames& f) {
    if (b.size() < 26)
        return;
    if (le(b, 14, 4) == 12) {
        f.add(le(b, 18, 2), le(b, 20, 2));
    } else {
        const auto w = std::int32_t(le(b, 18, 4)), h = std::int32_t(le(b, 22, 4));
        f.add(std::uint64_t(std::abs(std::int64_t(w))), std::uint64_t(std::abs(std::int64_t(h))));
    }
}

} // namespace

base::Result<PictureFormat> checkDeclaredSize(Bytes bytes) {
    PictureFormat format;
    Frames frames;
    if (starts(bytes, {'B', 'M'})) {
        format = PictureFormat::Bmp;
        bmpFrames(bytes, frames);
    } else if (starts(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        format = PictureFormat::Png;
        pngFrames(bytes, frames);
    } else if (starts(bytes, {'G', 'I', 'F', '8'})) {
        format = PictureFormat::Gif;
        gifFrames(bytes, frames);
    } else if (starts(bytes, {0xFF, 0xD8})) {
        format = PictureFormat::Jpeg;
        jpegFrames(bytes, frames);
    } else if (starts(bytes, {'I', 'I', 42, 0}) || starts(bytes, {'M', 'M', 0, 42}) ||
               starts(bytes, {'I', 'I', 43, 0}) || starts(bytes, {'M', 'M', 0, 43})) {
        format = PictureFormat::Tiff;
        tiffFrames(bytes, frames);
    } else {
        return base::Error{NotAPicture, "not a picture this program reads"};
    }
    if (frames.tooLarge) {
        const bool one = frames.width * frames.height > draw::kDibLimit.pixels;
        return base::Error{NotAPicture,
                           one ? "the picture declares " + std::to_string(frames.width) + " × " +
                                     std::to_string(frames.height) +
                                     " pixels, more than the 64 megapixels this program decodes"
                               : "the picture's frames declare more pixels in all than this program decodes"};
    }
    return format;
}

} // namespace images
