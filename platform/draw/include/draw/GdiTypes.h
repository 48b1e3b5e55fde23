// Records, handles and constants of the GDI-shaped drawing calls. Values and
// field orders are those of the Win32 headers, so that metafile records that
// carry them can be read and written field by field.
#pragma once
#include "base/WinTypes.h"

namespace draw {
// Declared only by name because draw/Device.h includes this header for its types; HDC below needs
// no more than a pointer to it.
class Device;
}

// Drawing contexts are devices: a raster image, a metafile being recorded, ...
using HDC = draw::Device*;

// GDI objects. Every kind converts to HGDIOBJ, as with the Win32 headers.
struct HPEN__;
// Each kind has its own incomplete type, so passing a pen where a brush is expected does not
// compile. Any of them converts to HGDIOBJ implicitly, but going back needs a cast that nothing
// checks.
struct HBRUSH__;
struct HFONT__;
struct HBITMAP__;
struct HRGN__;
using HGDIOBJ = void*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;

// The defaults form the identity map. With eM11 = 2 and eDx = 10, x = 5 maps to 2 * 5 + 10 = 20.
struct XFORM {
    FLOAT eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth; // only x is used
    COLORREF lopnColor = 0;
};
struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    // Pointer-sized, so the struct's size differs between 32-bit and 64-bit builds; copy records
    // field by field, not as one block.
    std::uintptr_t lbHatch = 0;
};

// Counts array elements including the NUL. In LOGFONTA these are bytes, so a UTF-8 name of
// three-byte characters holds at most ten (30 bytes and the NUL).
inline constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0; // tenths of a degree, counter-clockwise
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
// Matches LOGFONTA up to the face name, which is 32 WCHARs instead of 32 bytes, so the two sizes
// are not interchangeable in GetObjectA and GetObjectW.
struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 96;
    LONG tmDigitizedAspectY = 96;
    BYTE tmFirstChar = 0x20;
    BYTE tmLastChar = 0xFF;
    BYTE tmDefaultChar = '?';
    BYTE tmBreakChar = ' ';
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    // A bare address: copying the struct does not copy the pixels or keep them alive.
    void* bmBits = nullptr;
};

#pragma pack(push, 2)
// Packing to 2 leaves the size at 40 but lowers the alignment to 2, so the header may sit at an
// offset that is not a multiple of 4.
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    // Negating the lowest LONG overflows, so widen the value before taking its magnitude.
    LONG biHeight = 0; // positive: bottom-up rows
    WORD biPlanes = 1;
    // DIB rows are padded to 4 bytes: three 24-bit pixels take 9 bytes and occupy 12.
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    // Zero means the full table for depths up to 8 bits: at 8 bits, 256 entries of 4 bytes, or
    // 1024 bytes.
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
#pragma pack(pop)
// Stops the build where LONG or DWORD is not 4 bytes wide, as happens if one is mapped to a 64-bit
// long.
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Blue comes first, whereas COLORREF keeps red in its lowest byte. Pure red is 0x0000FF as a
// COLORREF but the bytes 00 00 FF 00 here, so convert by channel.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
// The colour table follows the header in memory; bmiColors is its first entry.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // sizeof(BITMAPINFO) covers one entry only; a 256-colour table needs 40 + 1024 = 1064 bytes
    // allocated.
    RGBQUAD bmiColors[1];
};

// Pen styles.
inline constexpr UINT PS_SOLID = 0;
inline constexpr UINT PS_DASH = 1;
inline constexpr UINT PS_DOT = 2;
inline constexpr UINT PS_DASHDOT = 3;
inline constexpr UINT PS_DASHDOTDOT = 4;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT PS_INSIDEFRAME = 6;
// Mask before comparing, since higher bits can carry other flags: 0x0105 & 0x0F is 5, PS_NULL.
inline constexpr UINT PS_STYLE_MASK = 0x0F;

// Brush styles.
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
// Stock indexes have gaps: 9 and 15 have no constant here.
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Object types (GetObjectType, GetCurrentObject).
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
// Device::objectType answers OBJ_MEMDC or OBJ_ENHMETADC, so comparing with this value alone does
// not recognise those contexts.
inline constexpr UINT OBJ_DC = 3;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_REGION = 8;
inline constexpr UINT OBJ_MEMDC = 10;
inline constexpr UINT OBJ_ENHMETADC = 12;

// SelectObject's failure answer for a region.
inline const HGDIOBJ HGDI_ERROR = reinterpret_cast<HGDIOBJ>(~std::uintptr_t(0));

// Device capabilities.
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// Answers to TECHNOLOGY, not DrawText formats, despite the shared prefix; this one has the same
// value as DT_CENTER.
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_METAFILE = 5;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Contains the TA_RIGHT bit, as TA_BASELINE contains TA_BOTTOM, so compare the whole masked field;
// testing align & TA_RIGHT is also true for centred text.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
// A 32-bit value, unlike HGDI_ERROR, which sets every bit of a pointer.
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// ExtTextOut options.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
// Left and top are zero and cannot be tested as bits; they hold when the other flags are absent.
// Centring both ways on one line is 0x01 | 0x04 | 0x20 = 0x25.
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// Map modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
// 1440 units per inch, so at 96 pixels per inch one pixel is 15 units.
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
// Scales each axis by viewport extent over window extent: 500 over 1000 halves x whatever y does.
// MM_ISOTROPIC keeps both scales equal.
inline constexpr int MM_ANISOTROPIC = 8;

// Graphics modes and world-transform changes.
inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;
inline constexpr DWORD MWT_IDENTITY = 1;
// The new transform applies before the current one. With a current shift of 10 and a new scale of
// 2, x = 3 gives 3 * 2 + 10 = 16; MWT_RIGHTMULTIPLY gives (3 + 10) * 2 = 26.
inline constexpr DWORD MWT_LEFTMULTIPLY = 2;
inline constexpr DWORD MWT_RIGHTMULTIPLY = 3;

// Polygon fill modes and stretch modes.
inline constexpr int ALTERNATE = 1;
// An inner ring drawn in the same direction as the outer one is filled here but is a hole under
// ALTERNATE.
inline constexpr int WINDING = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Region combination and complexity.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
// The only mode here where operand order matters for two regions: the first minus the second.
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0;
// An empty region is a success and differs from RGN_ERROR, so test for failure against 0.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Raster operations that the devices carry out.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// This, BLACKNESS and WHITENESS take nothing from the source pixels.
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// DIB usage and compression.
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD BI_RGB = 0;
// With a 40-byte header, three DWORD colour masks follow it, so the rows start at least 12 bytes
// later.
inline constexpr DWORD BI_BITFIELDS = 3;

// Font weights and character sets.
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
// A zero-initialised LOGFONT has ANSI_CHARSET, so this must be set explicitly.
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE GB2312_CHARSET = 134;
