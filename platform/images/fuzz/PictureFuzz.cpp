// libFuzzer target for raster picture decoding: any bytes load as a BMP,
// DIB, JPEG, GIF, TIFF or PNG picture or are refused, and a picture that
// loads has as many pixels as its size says.
#include "images/Picture.h"

#include "testing/FuzzInput.h"

// The decoders run in a forked child bounded by an address-space limit,
// which cannot be set under the address sanitizer; its allocator's own limit
// stands in, so an oversized request fails in the child as it would there
// (rather than reaching the fuzzer's malloc limit, which the child inherits).
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024:allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto picture = images::loadPicture(testing_support::fuzzInputFile(data, size, "picture"));
    if (picture &&
        picture.value().argb.size() != size_t(picture.value().width) * size_t(picture.value().height))
        __builtin_trap();
    return 0;
}
