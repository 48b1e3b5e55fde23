// Raster pictures as the preview converter loads them: BMP (run-length coded
// too), packed DIB, JPEG, GIF (first frame), TIFF (first page) and PNG, the
// format found from the content, never from the file name.
#pragma once
#include "base/Result.h"
#include "emf/Dib.h"

#include <filesystem>

namespace images {

enum ErrorCode : int {
    NotAPicture = 1, // no format recognised, or the decoder refused the data
    IoError = 2,
};

// The picture's pixels, top row first. Transparent pixels keep their colour
// with alpha 0.
base::Result<emf::Pixels> loadPicture(const std::filesystem::path& path);

} // namespace images
