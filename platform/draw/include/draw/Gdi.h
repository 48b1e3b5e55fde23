// The GDI-shaped calls the components make, over draw::Device. Text of the A
// calls is in the ANSI code page, which is UTF-8 here; counts are in bytes as
// with Win32. Coordinates are logical units of the context's mapping.
#pragma once
#include "draw/Device.h"
#include "draw/GdiTypes.h"

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Contexts. CreateCompatibleDC makes a raster memory context (a 1 x 1 bitmap
// until one is selected); the reference context is not needed and may be null.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
UINT GetObjectType(HGDIOBJ object); // also takes an HDC cast to HGDIOBJ
// TECHNOLOGY, HORZSIZE/VERTSIZE (mm), HORZRES/VERTRES (pixels), BITSPIXEL,
// PLANES, LOGPIXELSX/Y; 0 for other indexes. Raster contexts answer the
// selected bitmap's size at 96 pixels per inch.
int GetDeviceCaps(HDC dc, int index);

// Objects. DeleteObject refuses (FALSE) an object still selected into a
// context, in its current or a saved state; stock objects are never deleted.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontIndirectW(const LOGFONTW* font);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height); // black pixels
// Only top-down (negative height) 32-bit DIB sections share their bits.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN target, HRGN a, HRGN b, int mode);
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Fills a LOGPEN, LOGBRUSH, LOGFONTA or BITMAP; answers the bytes written, 0 on failure.
int GetObjectA(HGDIOBJ object, int size, void* out);
int GetObjectW(HGDIOBJ object, int size, void* out);

// Attributes.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);

// Mapping. Fixed map modes assume 96 pixels per inch.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* out);
BOOL GetWindowExtEx(HDC dc, SIZE* out);
BOOL GetViewportOrgEx(HDC dc, POINT* out);
BOOL GetViewportExtEx(HDC dc, SIZE* out);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
// Fails unless the graphics mode is GM_ADVANCED, as in Win32.
BOOL SetWorldTransform(HDC dc, const XFORM* xform);
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode);
BOOL GetWorldTransform(HDC dc, XFORM* out);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// Saved states: SaveDC answers the new level (1, 2, ...), 0 on failure;
// RestoreDC takes a level or a negative count back from the top.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);

// Clipping. Rectangles of IntersectClipRect/ExcludeClipRect are logical;
// regions are in device pixels. SelectClipRgn(dc, nullptr) removes clipping.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int GetClipBox(HDC dc, RECT* out); // logical bounds of the clip region (the whole surface without one)

// Lines and shapes. LineTo and Polyline leave out the end pixel, as GDI does.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* out);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int figures);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Fills left..right-1, top..bottom-1 with the brush; the selected pen and brush are not used.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y); // CLR_INVALID outside the surface

// Text.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out);
// Formats: DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (the vertical ones only
// with DT_SINGLELINE), DT_WORDBREAK, DT_SINGLELINE, DT_NOCLIP, DT_CALCRECT,
// DT_NOPREFIX ("&x" underlines x, "&&" draws "&" unless it is given). count -1:
// up to the NUL. Answers the text's height (with DT_VCENTER or DT_BOTTOM the
// offset from the top to the text's bottom), 0 on failure.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);

// Bitmaps. BitBlt copies from a memory context; StretchDIBits takes
// uncompressed DIBs of 1, 4, 8, 16, 24 or 32 bits (BI_RGB, and BI_BITFIELDS
// with the standard masks). Raster operations: SRCCOPY, PATCOPY, BLACKNESS,
// WHITENESS; others are copied as SRCCOPY.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
