// The module's resources: string 100 (the module name) and registry script
// 103. The type library (resource 1) is the description in
// FractionDispatch.h. An ELF module has no resource section for a toolbox to
// read bitmap 102 from, so the module has none; the script still names it.
#pragma once
#include <string_view>

namespace numbrel {

inline constexpr int IDS_PROJNAME = 100;
inline constexpr int IDB_FRACTION = 102;
inline constexpr int IDR_FRACTION = 103;

inline constexpr std::string_view kModuleName = "Numbrel";

// The apartment threading model is registered although the control
// aggregates the free-threaded marshaler: containers call it on one thread at
// a time, while its interface pointers may cross apartments without proxies.
inline constexpr std::string_view kRegistryScript = R"(HKCR
{
    Numbrel.Fraction.1 = s 'Fraction Class'
    {
        CLSID = s '{83255EA4-A7A4-4CA0-BF65-4CDEE12F9A4F}'
    }
    Numbrel.Fraction = s 'Fraction Class'
    {
        CLSID = s '{83255EA4-A7A4-4CA0-BF65-4CDEE12F9A4F}'
        CurVer = s 'Numbrel.Fraction.1'
    }
    NoRemove CLSID
    {
        ForceRemove {83255EA4-A7A4-4CA0-BF65-4CDEE12F9A4F} = s 'Fraction Class'
        {
            ProgID = s 'Numbrel.Fraction.1'
            VersionIndependentProgID = s 'Numbrel.Fraction'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            ForceRemove 'Control'
            ForceRemove 'Insertable'
            ForceRemove 'ToolboxBitmap32' = s '%MODULE%, 102'
            'MiscStatus' = s '0'
            {
                '1' = s '131473'
            }
            'TypeLib' = s '{D0A8CD1C-C454-4237-8E66-62FAEB6A6D14}'
            'Version' = s '1.0'
        }
    }
}
)";

} // namespace numbrel
