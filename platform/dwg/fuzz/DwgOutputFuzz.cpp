// libFuzzer target for what the DWG helper prints: any text parses as a
// drawing or is refused; a drawing is vectorized within its bounds, drawn
// into a metafile and played into a small raster.
#include "draw/RasterDC.h"
#include "dwg/DwgReader.h"
#include "dwg/Render.h"
#include "dwg/Scene.h"
#include "emf/Metafile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto drawing = dwg::parseDrawing(std::string(reinterpret_cast<const char*>(data), size));
    if (!drawing)
        return 0;
    // Small bounds: an instrumented build would spend minutes on a drawing
    // that reaches the program's own.
    dwg::Scene scene = dwg::vectorizeActiveLayout(*drawing.value(), dwg::WorkLimits{20000, 40000});
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"Metafile\0");
    (void)dwg::drawScene(dc, scene, dwg::View{52, 48, 1.02});
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    if (mf) {
        draw::RasterDC raster(52, 48, RGB(0, 0, 0));
        RECT all{0, 0, 52, 48};
        (void)PlayEnhMetaFile(raster.hdc(), mf, &all);
        DeleteEnhMetaFile(mf);
    }
    return 0;
}
