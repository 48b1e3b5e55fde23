// Preview pictures: the file a user picks (a DWG drawing, an EMF or WMF
// metafile, a raster picture) becomes an EMF file in the temporary folder,
// and an EMF file is painted into a picture control. Converters answer the
// temporary file's path, or an empty text when no EMF was made.
#pragma once
#include "base/CString.h"

// Declared only: this header is included beside the class-library headers,
// which bring their own window types.
class CWnd;
namespace draw {
class Device; // a drawing context (HDC) of the drawing layer
}

// The temporary EMF of one conversion: "modify" + suffix + ".emf" in this
// process's private temporary folder. Characters of the suffix that would
// name another folder (separators, control characters) become "_". Empty when
// there is no temporary folder.
CString GetTempPreviewPath(const CString& suffix);

// By the last three letters of the path, upper-cased: "DWG" draws the
// drawing, "EMF" and "WMF" store the metafile (a WMF, or an EMF that is really
// a WMF, converted to EMF records; a metafile that fails its checks is
// refused), anything else loads a raster picture.
CString MakePreviewEmf(const CString& path, const CString& suffix);
CString RasterToEmf(const CString& path, const CString& suffix);
CString DwgToEmf(const CString& path, const CString& suffix);

// What the painter needs of a picture control: a drawing context over its
// client area (logical units are client pixels, the client rectangle starts
// at 0, 0) between BeginPaint and EndPaint. The dialog layer implements it
// over its picture controls.
class PaintableControl {
public:
    virtual ~PaintableControl() = default;
    virtual draw::Device* BeginPaint(int* clientWidth, int* clientHeight) = 0;
    virtual void EndPaint(draw::Device* dc) = 0;
};

// Fills the control black and plays the EMF into it, scaled to the control's
// height, centred, never wider than the control, 5 pixels short of its
// bottom. A missing or unreadable file, or a picture without height, leaves
// the control black. Nothing happens for a null control.
void PaintEmfPreview(PaintableControl* control, const CString& emfPath);

// Invalidates, with erasing, the child's window rectangle in the parent's
// client coordinates. Nothing happens for a null child or parent.
void InvalidateChild(CWnd* parent, CWnd* child);
