// Fuzz entry: any bytes as the standard font's persisted stream. Every input
// must load or fail cleanly; a loaded font must save, and what it saved must
// load to an equal font that saves the same bytes again.
#include "com/ComPtr.h"
#include "com/Font.h"
#include "com/Guids.h"
#include "com/Runtime.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

com::ComPtr<IStream> streamOf(const void* data, size_t size) {
    com::ComPtr<IStream> stream;
    if (FAILED(com::createMemoryStream(stream.put())))
        std::abort();
    stream->Write(data, ULONG(size), nullptr);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

com::ComPtr<IPersistStream> newFont() {
    com::ComPtr<IPersistStream> font;
    if (FAILED(OleCreateFontIndirect(nullptr, IID_IPersistStream, font.putVoid())))
        std::abort();
    return font;
}

std::vector<std::uint8_t> saved(IPersistStream* font) {
    com::ComPtr<IStream> out;
    com::createMemoryStream(out.put());
    if (FAILED(font->Save(out.get(), TRUE)))
        std::abort();
    STATSTG st{};
    out->Stat(&st, STATFLAG_NONAME);
    std::vector<std::uint8_t> bytes(size_t(st.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    out->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    out->Read(bytes.data(), ULONG(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    com::ComPtr<IPersistStream> font = newFont();
    if (FAILED(font->Load(streamOf(data, size).get())))
        return 0;
    com::ComPtr<IFont> asFont;
    if (FAILED(font->QueryInterface(IID_IFont, asFont.putVoid())))
        std::abort();
    BSTR name = nullptr;
    if (FAILED(asFont->get_Name(&name)))
        std::abort();
    SysFreeString(name);

    const std::vector<std::uint8_t> first = saved(font.get());
    com::ComPtr<IPersistStream> again = newFont();
    if (FAILED(again->Load(streamOf(first.data(), first.size()).get())))
        __builtin_trap(); // what we saved must load
    com::ComPtr<IFont> againFont;
    again->QueryInterface(IID_IFont, againFont.putVoid());
    if (asFont->IsEqual(againFont.get()) != S_OK || saved(again.get()) != first)
        __builtin_trap(); // a saved font must come back as it was saved
    return 0;
}
