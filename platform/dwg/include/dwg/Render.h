// Draws a flattened layout into a drawing context the way the preview shows
// drawings: black background, zoomed to the extents of what is drawn with a
// margin factor, y pointing up, the dark palette's colours.
#pragma once
#include "draw/Gdi.h"
#include "dwg/Scene.h"

namespace dwg {

struct View {
    int width = 520;
    int height = 480;
    double zoomFactor = 1.02; // the view is this much larger than the extents
};

// Device position of a drawing point under the zoom of `scene` into `view`.
Point2 toDevice(const Scene& scene, const View& view, Point2 p);

// Draws into `dc` (logical units = pixels). Answers FALSE when the context
// refuses a call.
BOOL drawScene(HDC dc, const Scene& scene, const View& view = {});

} // namespace dwg
