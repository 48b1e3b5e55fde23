#include "preview/PreviewPictures.h"

#include "files/TempFiles.h"

CString GetTempPreviewPath(const CString& suffix) {
    auto folder = files::privateTempFolder();
    if (!folder)
        return CString();
    // A view name is part of the suffix: nothing in it may reach another folder.
    std::u16string safe = suffix.str();
    for (char16_t& c : safe)
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F)
            c = u'_';
    CString name;
    name.Format(u"%s%s%s%s", CString::fromUtf8(folder.value().string() + "/").GetString(), u"modify",
                CString(safe).GetString(), u".emf");
    return name;
}
