#include "RecordCheck.h"

#include "EmfFormat.h"
#include "emf/EnhMetaFile.h"

#include <string>

namespace emf::detail {
using namespace fmt;

namespace {

base::Error bad(uint32_t type, const char* what) {
    return base::Error{Malformed, "record " + std::to_string(type) + ": " + what};
}

// Minimum size of each fixed part; 0 for records we do not look into.
size_t minimumSize(uint32_t type) {
    // Sizes include the 8 bytes of type and size in front, so one 32-bit parameter gives 12 and
    // four give 24. checkRecord reads its count and offset fields on the strength of these values,
    // so lowering one can put such a read beyond the record.
    switch (type) {
    case HEADER:
        return kHeaderMin;
    case EOF_:
        return 20;
    case SAVEDC:
    case BEGINPATH:
    case ENDPATH:
    case CLOSEFIGURE:
    case FLATTENPATH:
    case WIDENPATH:
    case ABORTPATH:
    case REALIZEPALETTE:
    case SETMETARGN:
        return 8;
    case SETMAPMODE:
    case SETBKMODE:
    case SETPOLYFILLMODE:
    case SETROP2:
    case SETSTRETCHBLTMODE:
    case SETTEXTALIGN:
    case SETTEXTCOLOR:
    case SETBKCOLOR:
    case RESTOREDC:
    case SELECTOBJECT:
    case DELETEOBJECT:
    case SETARCDIRECTION:
    case SETMITERLIMIT:
    case SELECTCLIPPATH:
    case SETICMMODE:
    case SETLAYOUT:
    case SETMAPPERFLAGS:
    case SELECTPALETTE:
        return 12;
    case SETWINDOWEXTEX:
    case SETWINDOWORGEX:
    case SETVIEWPORTEXTEX:
    case SETVIEWPORTORGEX:
    case SETBRUSHORGEX:
    case MOVETOEX:
    case LINETO:
    case OFFSETCLIPRGN:
        return 16;
    case SETPIXELV:
        return 20;
    case EXCLUDECLIPRECT:
    case INTERSECTCLIPRECT:
    case ELLIPSE:
    case RECTANGLE:
    case SCALEVIEWPORTEXTEX:
    case SCALEWINDOWEXTEX:
    case CREATEBRUSHINDIRECT:
        return 24;
    case ANGLEARC:
    case CREATEPEN:
        return 28;
    case POLYBEZIER:
    case POLYGON:
    case POLYLINE:
    case POLYBEZIERTO:
    case POLYLINETO:
    case POLYBEZIER16:
    case POLYGON16:
    case POLYLINE16:
    case POLYBEZIERTO16:
    case POLYLINETO16:
    case POLYDRAW:
    case POLYDRAW16:
        // 8 bytes of type and size, 16 of bounds and 4 of count; the points start at byte 28.
        return 28;
    case FILLPATH:
    case STROKEANDFILLPATH:
    case STROKEPATH:
        return 24;
    case SETWORLDTRANSFORM:
    case ROUNDRECT:
    case POLYPOLYLINE:
    case POLYPOLYGON:
    case POLYPOLYLINE16:
    case POLYPOLYGON16:
    case CREATEDIBPATTERNBRUSHPT:
    case CREATEMONOBRUSH:
    case FILLRGN:
        return 32;
    case MODIFYWORLDTRANSFORM:
        return 36;
    case ARC:
    case CHORD:
    case PIE:
    case ARCTO:
        return 40;
    case GDICOMMENT:
        return 12;
    case EXTSELECTCLIPRGN:
        return 16;
    case EXTCREATEPEN:
        return 52;
    case EXTCREATEFONTINDIRECTW:
        return 104;
    case EXTTEXTOUTA:
    case EXTTEXTOUTW:
        return 76;
    case BITBLT:
        return 100;
    case STRETCHBLT:
    case ALPHABLEND:
    case TRANSPARENTBLT:
        return 108;
    case STRETCHDIBITS:
        return 80;
    case SETDIBITSTODEVICE:
        return 76;
    default:
        return 8;
    }
}

// A bitmap carried in a record: header and bits inside the record.
bool bitmapFits(std::span<const uint8_t> r, size_t at) {
    const BitmapPlace b = bitmapAt(r, at);
    return fits(b.offBmi, b.cbBmi, r.size()) && fits(b.offBits, b.cbBits, r.size());
}

bool regionFits(std::span<const uint8_t> r, size_t at, uint32_t cb) {
    if (!fits(at, cb, r.size()))
        return false;
    if (cb == 0)
        return true;
    if (cb < RegionData::kHeader)
        return false;
    uint64_t count = RegionData{r, at}.count();
    return RegionData::kHeader + count * RegionData::kRect <= cb;
}

} // namespace

base::Status checkRecord(uint32_t type, std::span<const uint8_t> r) {
    const size_t size = r.size();
    if (size < minimumSize(type))
        return bad(type, "shorter than its fixed part");
    switch (type) {
    case POLYBEZIER:
    case POLYGON:
    case POLYLINE:
    case POLYBEZIERTO:
    case POLYLINETO:
        if (!fits(PolyRecord::kPoints, uint64_t(u32(r, PolyRecord::kCount)) * 8, size))
            return bad(type, "point count beyond the record");
        break;
    case POLYBEZIER16:
    case POLYGON16:
    case POLYLINE16:
    case POLYBEZIERTO16:
    case POLYLINETO16:
        if (!fits(PolyRecord::kPoints, uint64_t(u32(r, PolyRecord::kCount)) * 4, size))
            return bad(type, "point count beyond the record");
        break;
    case POLYDRAW:
    case POLYDRAW16: {
        uint64_t n = u32(r, PolyRecord::kCount);
        if (!fits(PolyRecord::kPoints, n * (type == POLYDRAW ? 9 : 5), size))
            return bad(type, "point count beyond the record");
        break;
    }
    case POLYPOLYLINE:
    case POLYPOLYGON:
    case POLYPOLYLINE16:
    case POLYPOLYGON16: {
        using P = PolyPolyRecord;
        uint64_t polys = u32(r, P::kPolygons), points = u32(r, P::kPointCount);
        uint64_t pointSize = (type == POLYPOLYLINE || type == POLYPOLYGON) ? 8 : 4;
        if (!fits(P::kCounts, polys * 4, size) || !fits(P::kCounts + polys * 4, points * pointSize, size))
            return bad(type, "counts beyond the record");
        uint64_t sum = 0;
        for (uint64_t i = 0; i < polys; ++i)
            sum += u32(r, P::kCounts + i * 4);
        if (sum > points)
            return bad(type, "polygon counts exceed the points");
        break;
    }
    case EXTTEXTOUTA:
    case EXTTEXTOUTW: {
        using T = ExtTextOutRecord;
        uint64_t chars = u32(r, T::kChars), offString = u32(r, T::kOffString), options = u32(r, T::kOptions),
                 offDx = u32(r, T::kOffDx);
        if (!fits(offString, chars * (type == EXTTEXTOUTW ? 2 : 1), size))
            return bad(type, "string beyond the record");
        if (offDx != 0 && chars != 0 && !fits(offDx, chars * 4 * ((options & ETO_PDY) ? 2 : 1), size))
            return bad(type, "spacing beyond the record");
        break;
    }
    case EXTCREATEPEN: {
        using P = ExtCreatePenRecord;
        if (!bitmapFits(r, P::kBitmap) || !fits(P::kStyles, uint64_t(u32(r, P::kStyleCount)) * 4, size))
            return bad(type, "style or bitmap beyond the record");
        break;
    }
    case CREATEDIBPATTERNBRUSHPT:
    case CREATEMONOBRUSH:
        if (!bitmapFits(r, CreateDibBrushRecord::kBitmap))
            return bad(type, "bitmap beyond the record");
        break;
    case BITBLT:
    case STRETCHBLT:
    case ALPHABLEND:
    case TRANSPARENTBLT:
        if (!bitmapFits(r, BlitRecord::kBitmap))
            return bad(type, "bitmap beyond the record");
        break;
    case STRETCHDIBITS:
    case SETDIBITSTODEVICE:
        if (!bitmapFits(r, DibitsRecord::kBitmap))
            return bad(type, "bitmap beyond the record");
        break;
    case GDICOMMENT:
        if (!fits(CommentRecord::kData, u32(r, CommentRecord::kDataSize), size))
            return bad(type, "comment beyond the record");
        break;
    case EXTSELECTCLIPRGN:
        if (!regionFits(r, SelectClipRegionRecord::kRegion, u32(r, SelectClipRegionRecord::kRegionSize)))
            return bad(type, "region beyond the record");
        break;
    case FILLRGN:
        if (!regionFits(r, FillRegionRecord::kRegion, u32(r, FillRegionRecord::kRegionSize)))
            return bad(type, "region beyond the record");
        break;
    default:
        break;
    }
    return {};
}

} // namespace emf::detail
