// Metafile handles and the GDI-shaped calls over the recording device and
// the player.
#include "emf/Metafile.h"

#include "CairoPlayer.h"
#include "MetafileDevice.h"
#include "base/Text.h"
#include "draw/Objects.h"
#include "files/AtomicFile.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

// What a metafile handle points to. The table below owns each one through a unique_ptr, so its
// address, which is the handle value, stays the same when the map grows.
struct HENHMETAFILE__ {
    emf::EnhMetaFile file;
};

namespace {

std::mutex& tableMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<HENHMETAFILE, std::unique_ptr<HENHMETAFILE__>>& table() {
    static std::unordered_map<HENHMETAFILE, std::unique_ptr<HENHMETAFILE__>> t;
    return t;
}

// The address is taken before the move into the table, since owned is null afterwards.
HENHMETAFILE adopt(emf::EnhMetaFile file) {
    auto owned = std::make_unique<HENHMETAFILE__>(HENHMETAFILE__{std::move(file)});
    HENHMETAFILE h = owned.get();
    std::lock_guard lock(tableMutex());
    table()[h] = std::move(owned);
    return h;
}

// The name must be non-null and end in NUL; both callers test for null first.
std::filesystem::path toPath(LPCWSTR file) {
    std::u16string w;
    for (const char16_t* p = file; *p; ++p)
        w.push_back(*p);
    return std::filesystem::path(base::utf16ToUtf8(w));
}

} // namespace

// The reference context is ignored: finish() describes the picture by the fixed kRef sizes. The
// caller gets a recording context that CloseEnhMetaFile ends.
HDC CreateEnhMetaFileW(HDC, LPCWSTR file, const RECT* frame, LPCWSTR description) {
    std::optional<files::AtomicFile> out;
    if (file) {
        // Begun now, as GDI does, so a folder that cannot take the file fails here.
        auto begun = files::AtomicFile::create(toPath(file));
        if (!begun)
            return nullptr;
        out.emplace(std::move(begun).value());
    }
    std::u16string desc;
    if (description) {
        // "application\0picture\0\0": up to the double NUL.
        const char16_t* p = description;
        // Looks at two characters at a time, so the single NUL between the names is copied and
        // only a pair stops the loop. The sample gives "application\0picture", and the push below
        // adds one NUL; finish() appends the second.
        while (p[0] || p[1]) {
            desc.push_back(*p);
            ++p;
        }
        if (!desc.empty())
            desc.push_back(u'\0');
    }
    std::optional<RECT> f;
    if (frame)
        f = *frame;
    return new emf::detail::MetafileDevice(std::move(out), f, desc);
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
    auto* device = dynamic_cast<emf::detail::MetafileDevice*>(dc);
    if (!device || GetObjectType(dc) != OBJ_ENHMETADC)
        return nullptr;
    // The records and the pending file have to be taken out before DeleteDC. From there on the
    // context is gone, even if a later step fails and the caller gets null.
    std::vector<uint8_t> bytes = device->finish();
    std::optional<files::AtomicFile> out = device->takeFile();
    DeleteDC(dc);
    auto file = emf::EnhMetaFile::fromBytes(bytes);
    if (!file) // our own records failed our own check: never hand that out
        return nullptr;
    const std::vector<uint8_t>& saved = file.value().bytes();
    // The file is committed before a handle exists, so a failed write yields no handle.
    if (out && (!out->write(std::string_view(reinterpret_cast<const char*>(saved.data()), saved.size())) ||
                !out->commit()))
        return nullptr;
    return adopt(std::move(file).value());
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR file) {
    if (!file)
        return nullptr;
    auto loaded = emf::EnhMetaFile::load(toPath(file));
    if (!loaded)
        return nullptr;
    return adopt(std::move(loaded).value());
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    // Declared before the lock, so it is destroyed after it: the metafile's memory is freed with
    // the mutex already released.
    std::unique_ptr<HENHMETAFILE__> owned;
    std::lock_guard lock(tableMutex());
    auto it = table().find(metafile);
    if (it == table().end())
        return FALSE;
    owned = std::move(it->second);
    table().erase(it);
    return TRUE;
}

namespace emf {
// The lock covers the lookup alone. The pointer is good until the handle is deleted, so a caller
// must not delete it while still reading.
const EnhMetaFile* metafileOf(HENHMETAFILE metafile) {
    std::lock_guard lock(tableMutex());
    auto it = table().find(metafile);
    return it == table().end() ? nullptr : &it->second->file;
}

// A recording context keeps all the loops in one record, and its own polyPolygon() checks the
// arguments. In the other branch, a failing loop leaves the earlier ones drawn.
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
    auto* device = dynamic_cast<detail::MetafileDevice*>(dc);
    if (device && GetObjectType(dc) == OBJ_ENHMETADC)
        return device->polyPolygon(points, counts, polygons);
    if (!dc || !points || !counts)
        return FALSE;
    // Elsewhere each loop is filled on its own.
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
        if (!Polygon(dc, points + at, counts[i]))
            return FALSE;
        at += size_t(counts[i]);
    }
    return TRUE;
}
} // namespace emf

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* out) {
    const emf::EnhMetaFile* f = emf::metafileOf(metafile);
    if (!f)
        return 0;
    // A null buffer asks for the size needed; otherwise the result is the number of bytes copied.
    if (!out)
        return sizeof(ENHMETAHEADER);
    ENHMETAHEADER h;
    const auto& b = f->bytes();
    std::memcpy(&h, b.data(), std::min(sizeof h, b.size()));
    // With an nSize of 88, the file's bytes from 88 on already belong to the next record. They are
    // replaced by zeros so that they do not show up as header fields.
    if (b.size() < sizeof h || h.nSize < sizeof h) { // an older, shorter header
        size_t have = std::min<size_t>(h.nSize, b.size());
        ENHMETAHEADER zero;
        std::memcpy(&zero, b.data(), std::min(have, sizeof zero));
        if (have < sizeof zero)
            std::memset(reinterpret_cast<uint8_t*>(&zero) + have, 0, sizeof zero - have);
        h = zero;
    }
    UINT n = std::min<UINT>(size, sizeof h);
    std::memcpy(out, &h, n);
    return n;
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
    const emf::EnhMetaFile* f = emf::metafileOf(metafile);
    if (!f || !rect || !dc || GetObjectType(dc) != OBJ_MEMDC)
        return FALSE;
    HBITMAP bitmap = dc->state().bitmap;
    draw::PixelView px = draw::bitmapPixels(bitmap);
    if (!px.data || px.width <= 0 || px.height <= 0)
        return FALSE;
    std::vector<emf::Rect> clip;
    if (dc->state().clip) {
        if (dc->state().clip->empty())
            return TRUE; // nothing of the context is visible
        for (const RECT& r : *dc->state().clip)
            clip.push_back(emf::Rect{r.left, r.top, r.right, r.bottom});
    }
    draw::Affine a = dc->logicalToDevice();
    double x0, y0, x1, y1;
    a.apply(rect->left, rect->top, x0, y0);
    a.apply(rect->right, rect->bottom, x1, y1);
    // Both corners are mapped and then rounded. They are not sorted, so a mirrored mapping reaches
    // the player with left greater than right.
    emf::Rect dst{LONG(std::lround(x0)), LONG(std::lround(y0)), LONG(std::lround(x1)), LONG(std::lround(y1))};
    // The surface wraps the bitmap's own pixels without a copy, so cairo draws straight into it.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(px.data), CAIRO_FORMAT_ARGB32, px.width, px.height, px.stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return FALSE;
    }
    cairo_t* cr = cairo_create(s);
    auto st = emf::detail::playOnCairo(*f, cr, dst, emf::PlayOptions{}, clip);
    cairo_destroy(cr);
    // The flush makes cairo finish its writes to the shared pixels, and the bitmap is told of the
    // change after that. Both happen even when playing failed, as some records may have been drawn
    // by then.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    draw::bitmapPixelsChanged(bitmap);
    return st.ok() ? TRUE : FALSE;
}
