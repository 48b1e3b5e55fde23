// The recording device behind CreateEnhMetaFile: every call becomes a record,
// the base keeps the context's state, and the bounds of what is drawn grow
// with each drawing record.
#pragma once
#include "EmfFormat.h"
#include "draw/Device.h"
#include "files/AtomicFile.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace emf::detail {

// Reference device: 96 pixels per inch, a size whose millimetres are whole.
constexpr LONG kRefWidthPx = 1920, kRefHeightPx = 1440, kRefWidthMm = 508, kRefHeightMm = 381;

class MetafileDevice : public draw::Device {
public:
    MetafileDevice(std::optional<files::AtomicFile> file, std::optional<RECT> frame,
                   std::u16string description);
    ~MetafileDevice() override;

    UINT objectType() const override { return OBJ_ENHMETADC; }
    // The whole file; the device is spent afterwards.
    std::vector<uint8_t> finish();
    // The file the metafile goes to on close; gone (and its temporary with it)
    // when the device is deleted unclosed.
    std::optional<files::AtomicFile> takeFile() { return std::exchange(m_file, std::nullopt); }

    HGDIOBJ selectObject(HGDIOBJ object) override;
    COLORREF setTextColor(COLORREF color) override;
    COLORREF setBkColor(COLORREF color) override;
    int setBkMode(int mode) override;
    UINT setTextAlign(UINT align) override;
    int setPolyFillMode(int mode) override;
    int setStretchBltMode(int mode) override;
    int setMapMode(int mode) override;
    BOOL setWindowOrgEx(int x, int y, POINT* previous) override;
    BOOL setWindowExtEx(int x, int y, SIZE* previous) override;
    BOOL setViewportOrgEx(int x, int y, POINT* previous) override;
    BOOL setViewportExtEx(int x, int y, SIZE* previous) override;
    BOOL setWorldTransform(const XFORM& xform) override;
    BOOL modifyWorldTransform(const XFORM* xform, DWORD mode) override;
    int saveDC() override;
    BOOL restoreDC(int saved) override;
    BOOL moveToEx(int x, int y, POINT* previous) override;
    int intersectClipRect(int left, int top, int right, int bottom) override;
    int excludeClipRect(int left, int top, int right, int bottom) override;
    int extSelectClipRgn(HRGN region, int mode) override;

    BOOL lineTo(int x, int y) override;
    BOOL polyline(const POINT* points, int count) override;
    BOOL polygon(const POINT* points, int count) override;
    BOOL polyPolygon(const POINT* points, const INT* counts, int polygons) override;
    BOOL rectangle(int left, int top, int right, int bottom) override;
    BOOL ellipse(int left, int top, int right, int bottom) override;
    BOOL fillRect(const RECT& rect, HBRUSH brush) override;
    BOOL extTextOutW(int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                     const INT* dx) override;
    BOOL textExtentW(const WCHAR* text, int count, SIZE* size) override;
    BOOL textMetrics(TEXTMETRICA* metrics) override;
    BOOL stretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                       const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) override;
    BOOL bitBlt(int x, int y, int w, int h, HDC source, int xSrc, int ySrc, DWORD rop) override;
    COLORREF setPixel(int x, int y, COLORREF color) override;
    COLORREF getPixel(int x, int y) const override { return 0xFFFFFFFF; }
    void objectDeleted(HGDIOBJ object) override;

private:
    void simple(uint32_t type, std::initializer_list<int32_t> values);
    // Grows the bounds by logical points under the current mapping; `pen`
    // adds the half width of the selected pen.
    RECT touch(const POINT* points, int count, bool pen);
    void putBounds(fmt::Bytes& b, const RECT& r);
    uint32_t handleFor(HGDIOBJ object, bool& created);
    bool writeObject(HGDIOBJ object, uint32_t ih);
    void polyRecord(uint32_t type16, uint32_t type32, const POINT* points, int count, bool pen);
    void blitRecord(int x, int y, int w, int h, DWORD rop, const std::vector<uint8_t>& dib,
                    uint32_t headerBytes);
    double penHalfWidth() const;

    std::optional<files::AtomicFile> m_file;
    std::optional<RECT> m_frame;
    std::u16string m_description;
    fmt::Bytes m_out;
    uint32_t m_records = 0;
    std::map<HGDIOBJ, uint32_t> m_handles; // objects written into the file
    std::vector<bool> m_used{true};        // handle 0 is the metafile itself
    bool m_drawn = false;
    RECT m_bounds{};
    HDC m_reference = nullptr; // measures text for the bounds
};

} // namespace emf::detail
