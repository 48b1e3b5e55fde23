// The converters behind MakePreviewEmf.
#include "preview/PreviewPictures.h"

#include "draw/Objects.h"
#include "dwg/DwgReader.h"
#include "dwg/Render.h"
#include "emf/EnhMetaFile.h"
#include "emf/Metafile.h"
#include "files/FileOps.h"
#include "images/Picture.h"

#include <cstdio>
#include <cstring>

namespace {

std::filesystem::path fsPath(const CString& s) {
    return std::filesystem::path(s.toUtf8());
}

// A kit failure is reported on the standard output only; the user sees none.
void reportException(const std::string& description) {
    std::printf("\nException Caught: %s\n", description.c_str());
    std::fflush(stdout);
}

// One 0xAARRGGBB pixel composed over black, opaque.
uint32_t overBlack(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    auto channel = [a](uint32_t c) { return (c * a + 127) / 255; };
    return 0xFF000000u | channel((argb >> 16) & 0xFF) << 16 | channel((argb >> 8) & 0xFF) << 8 |
           channel(argb & 0xFF);
}

} // namespace

CString MakePreviewEmf(const CString& path, const CString& suffix) {
    CString kind = path.Right(3);
    kind.MakeUpper();
    if (kind == u"DWG")
        return DwgToEmf(path, suffix);
    if (kind == u"EMF" || kind == u"WMF") {
        CString target = GetTempPreviewPath(suffix);
        if (target.IsEmpty())
            return CString();
        // Checked first: a broken metafile is not stored as a preview.
        auto file = emf::EnhMetaFile::load(fsPath(path));
        if (!file)
            return CString();
        // The content decides here, not the letters: a WMF picked as "arrow.emf" is saved as EMF
        // records, while a real EMF is copied byte for byte below.
        if (file.value().convertedFromWmf()) {
            if (!file.value().save(fsPath(target)))
                return CString();
            return target;
        }
        if (!files::copyFile(fsPath(path), fsPath(target)))
            return CString();
        return target;
    }
    return RasterToEmf(path, suffix);
}

CString RasterToEmf(const CString& path, const CString& suffix) {
    auto picture = images::loadPicture(fsPath(path));
    if (!picture)
        return CString();
    CString name = GetTempPreviewPath(suffix);
    if (name.IsEmpty())
        return CString();
    const emf::Pixels& px = picture.value();

    // The picture as a bitmap selected into a memory context.
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory)
        return CString();
    BITMAPINFO info;
    info.bmiHeader.biWidth = px.width;
    info.bmiHeader.biHeight = -px.height; // top-down rows
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        DeleteDC(memory);
        return CString();
    }
    // A metafile's bitmap copy has no transparency, so the picture goes in
    // as it looks on the preview's black background: a transparent colour
    // or alpha never shows the colour a decoder keeps behind it.
    draw::PixelView view = draw::bitmapPixels(bitmap);
    for (int y = 0; y < px.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(view.data) +
                                                size_t(y) * size_t(view.stride));
        const uint32_t* from = &px.argb[size_t(y) * size_t(px.width)];
        for (int x = 0; x < px.width; ++x)
            row[x] = overBlack(from[x]);
    }
    draw::bitmapPixelsChanged(bitmap);
    HGDIOBJ previous = SelectObject(memory, bitmap);

    CString answer;
    HDC metafile = CreateEnhMetaFileW(memory, name.GetString(), nullptr, nullptr);
    if (metafile) {
        BITMAP bm;
        GetObjectW(bitmap, sizeof bm, &bm);
        BOOL copied = BitBlt(metafile, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
        HENHMETAFILE closed = CloseEnhMetaFile(metafile);
        if (closed) {
            DeleteEnhMetaFile(closed);
            // A picture too large to store leaves no preview, not an empty one.
            if (copied)
                answer = name;
            else
                files::deleteFile(fsPath(name)).ok();
        }
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return answer;
}

CString DwgToEmf(const CString& path, const CString& suffix) {
    CString name = GetTempPreviewPath(suffix);
    if (name.IsEmpty())
        return CString();
    HDC metafile = nullptr;
    bool done = false;
    try {
        auto drawing = dwg::readDrawing(fsPath(path));
        if (!drawing) {
            reportException(drawing.error().text);
        } else {
            dwg::Scene scene = dwg::vectorizeActiveLayout(*drawing.value());
            // Part of a drawing would pass for all of it.
            if (!scene.complete)
                reportException("the drawing is too large to preview");
            else
                metafile = CreateEnhMetaFileW(nullptr, name.GetString(), nullptr, u"Metafile\0");
            if (metafile) {
                dwg::drawScene(metafile, scene, dwg::View{520, 480, 1.02});
                HENHMETAFILE closed = CloseEnhMetaFile(metafile);
                metafile = nullptr;
                if (closed) {
                    DeleteEnhMetaFile(closed);
                    done = true;
                }
            }
        }
    } catch (const std::exception& e) {
        reportException(e.what());
    } catch (...) {
        std::printf("\nUnknown Exception Caught\n");
        std::fflush(stdout);
    }
    if (metafile) { // an error mid-drawing: the context is still closed
        HENHMETAFILE closed = CloseEnhMetaFile(metafile);
        if (closed)
            DeleteEnhMetaFile(closed);
    }
    return done ? name : CString();
}
