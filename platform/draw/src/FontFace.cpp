// Font objects to cairo font faces through fontconfig. Hinting stays on (GDI's
// metrics are whole pixels) and anti-aliasing off, so text pixels are exactly
// the text colour.
#include "GdiObject.h"

#include "base/Text.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

namespace draw::detail {

// Builds a fontconfig pattern from the object's LOGFONTW, takes the closest match and wraps it in
// a cairo face, which is stored in the object so that later calls return at once. The table mutex
// is held throughout, so a caller must not hold it already. The object owns the face; a failure
// returns null and stores nothing, so the next call tries again.
cairo_font_face_t* fontFace(GdiObject& font) {
    std::lock_guard lock(tableMutex());
    if (font.face)
        return font.face;
    std::string family = base::utf16ToUtf8(std::u16string(font.font.lfFaceName));
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(family.empty() ? "DejaVu Sans" : family.c_str()));
    if (family != "DejaVu Sans")
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.font.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (font.font.lfCharSet == GB2312_CHARSET)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    // A pattern property is a list whose first value counts, so the matched setting has to go
    // before FcFalse is added.
    FcPatternDel(match, FC_ANTIALIAS);
    FcPatternAddBool(match, FC_ANTIALIAS, FcFalse);
    font.face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (cairo_font_face_status(font.face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(font.face);
        font.face = nullptr;
    }
    return font.face;
}

} // namespace draw::detail
