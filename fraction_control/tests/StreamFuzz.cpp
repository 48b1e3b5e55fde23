// libFuzzer target: arbitrary bytes as the control's persisted stream. Every
// input must load or fail cleanly, and a loaded control must save again.
#include "com/ComPtr.h"
#include "com/Guids.h"
#include "com/Runtime.h"
#include "fraction_control/Numbrel.h"

#include <cstdlib>
#include <dlfcn.h>

namespace {

IClassFactory* factory() {
    static IClassFactory* f = [] {
        // No registry access may reach the user's store while fuzzing.
        setenv("PROJECT_REGISTRY_DIR", "/nonexistent-numbrel-fuzz", 1);
        void* module = dlopen(NUMBREL_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            std::abort();
        auto get =
            reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(module, "DllGetClassObject"));
        IClassFactory* out = nullptr;
        if (!get || FAILED(get(CLSID_Fraction, IID_IClassFactory, reinterpret_cast<void**>(&out))))
            std::abort();
        return out;
    }();
    return f;
}

} // namespace

// Loaded before the first input, so that the fuzzer counts the module's code
// from the start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    factory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    com::ComPtr<IPersistStreamInit> control;
    if (FAILED(factory()->CreateInstance(nullptr, IID_IPersistStreamInit, control.putVoid())))
        std::abort();
    com::ComPtr<IStream> stream;
    com::createMemoryStream(stream.put());
    stream->Write(data, ULONG(size), nullptr);
    LARGE_INTEGER zero;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(control->Load(stream.get()))) {
        com::ComPtr<IStream> out;
        com::createMemoryStream(out.put());
        if (FAILED(control->Save(out.get(), TRUE)))
            std::abort();
    }
    return 0;
}
