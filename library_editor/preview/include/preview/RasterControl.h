// A paintable control over a raster image of its client size: what a
// toolkit window blits after painting, and what tests read back.
#pragma once
#include "draw/RasterDC.h"
#include "preview/PreviewPictures.h"

#include <memory>

class RasterControl : public PaintableControl {
public:
    RasterControl(int width, int height);
    draw::Device* BeginPaint(int* clientWidth, int* clientHeight) override;
    void EndPaint(draw::Device* dc) override;
    const draw::RasterDC& raster() const { return *m_raster; }
    int paints() const { return m_paints; }

private:
    std::unique_ptr<draw::RasterDC> m_raster;
    int m_paints = 0;
};
