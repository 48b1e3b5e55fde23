// Paints of the Fraction control through IViewObject::Draw into a raster
// context, per layout.
#include "com/ComPtr.h"
#include "com/Guids.h"
#include "com/Ole.h"
#include "com/Runtime.h"
#include "draw/RasterDC.h"
#include "fraction_control/Numbrel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>

namespace {

// Gets the control the COM way: the class factory from the module's DllGetClassObject, then an
// instance from the factory. It is then given its layout, the text 13/16 and a font.
com::ComPtr<IFraction> makeControl(LONG layout) {
    // Static, so the module is loaded once and stays mapped while its controls live.
    static void* module = dlopen(NUMBREL_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(module, "DllGetClassObject"));
    com::ComPtr<IClassFactory> factory;
    get(CLSID_Fraction, IID_IClassFactory, factory.putVoid());
    com::ComPtr<IFraction> control;
    factory->CreateInstance(nullptr, IID_IFraction, control.putVoid());
    control->put_FractionType(tagFracType(layout));
    BSTR n = SysAllocString(u"13"), d = SysAllocString(u"16");
    control->SetNumeratorAndDenominator(n, d);
    // Strings passed in to a COM method remain the caller's to free.
    SysFreeString(n);
    SysFreeString(d);
    FONTDESC desc;
    OLECHAR name[] = u"DejaVu Sans";
    desc.lpstrName = name;
    // A CY value is scaled by 10,000, so 120000 means 12 points.
    desc.cySize.int64 = 120000;
    com::ComPtr<IFontDisp> font;
    OleCreateFontIndirect(&desc, IID_IFontDisp, font.putVoid());
    control->putref_Font(font.get());
    return control;
}

void paint(benchmark::State& state) {
    // The paint never looks a class up in the registry; keep the user's store out of reach anyway.
    setenv("PROJECT_REGISTRY_DIR", "/nonexistent-numbrel-bench", 1);
    auto control = makeControl(LONG(state.range(0)));
    com::ComPtr<IViewObject> view;
    // Creation and this query stay outside the loop, which times Draw alone.
    control->QueryInterface(IID_IViewObject, view.putVoid());
    draw::RasterDC dc(120, 60);
    RECTL bounds{0, 0, 120, 60};
    for (auto _ : state)
        benchmark::DoNotOptimize(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.hdc(),
                                            &bounds, nullptr, nullptr, 0));
}

// Each Arg is one layout, handed through state.range(0) to put_FractionType.
BENCHMARK(paint)->Arg(fracHorizontal)->Arg(fracDiagonal)->Arg(fracTolerance)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
