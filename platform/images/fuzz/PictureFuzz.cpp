// libFuzzer target for raster picture decoding: any bytes load as a BMP,
// DIB, JPEG, GIF, TIFF or PNG picture or are refused, and a picture that
// loads has as many pixels as its size says.
#include "images/Picture.h"

#include "testing/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = images::loadPicture(testing_support::fuzzInputFile(data, size, "picture"));
    if (picture &&
        picture.value().argb.size() != size_t(picture.value().width) * size_t(picture.value().height))
        __builtin_trap();
    return 0;
}
