// Enhanced metafiles as GDI offers them: a recording context that writes the
// records of what is drawn into it (with the bounds of the drawing in its
// header), handles to finished metafiles, and playback into a rectangle of a
// drawing context. Paths are UTF-16, as the wide Win32 calls take them.
#pragma once
#include "draw/Gdi.h"
#include "emf/EnhMetaFile.h"

struct HENHMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;

struct ENHMETAHEADER {
    DWORD iType = 1;
    DWORD nSize = 108;
    RECT rclBounds;
    RECT rclFrame;
    DWORD dSignature = 0x464D4520;
    DWORD nVersion = 0x10000;
    DWORD nBytes = 0;
    DWORD nRecords = 0;
    WORD nHandles = 0;
    WORD sReserved = 0;
    DWORD nDescription = 0;
    DWORD offDescription = 0;
    DWORD nPalEntries = 0;
    SIZE szlDevice;
    SIZE szlMillimeters;
    DWORD cbPixelFormat = 0;
    DWORD offPixelFormat = 0;
    DWORD bOpenGL = 0;
    SIZE szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);

// A recording context. `file` null records in memory; otherwise the file is
// created now (null answer when it cannot be) and written by CloseEnhMetaFile.
// `frame` (0.01 mm) null: the frame is taken from the bounds of the drawing.
// The reference context only matters for its resolution, which is always
// 96 pixels per inch here.
HDC CreateEnhMetaFileW(HDC reference, LPCWSTR file, const RECT* frame, LPCWSTR description);
// Ends the recording, writes the file and deletes the context; null when the
// file could not be written (nothing is left at its path then).
HENHMETAFILE CloseEnhMetaFile(HDC dc);
// Opens and checks an EMF file (WMF files are read too); null when it is
// missing or malformed.
HENHMETAFILE GetEnhMetaFileW(LPCWSTR file);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// Copies up to `size` bytes of the header; with a null `out` answers the size.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* out);
// Plays the metafile with its frame stretched onto `rect` (logical units of
// `dc`), inside the context's clipping. Raster contexts only.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

namespace emf {
// The checked metafile behind a handle (null for an invalid one).
const EnhMetaFile* metafileOf(HENHMETAFILE metafile);
// A metafile context's own drawing calls that the device interface lacks:
// GDI's PolyPolygon (one fill over several loops, holes by the fill mode).
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
} // namespace emf
