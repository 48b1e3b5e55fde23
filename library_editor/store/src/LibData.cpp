#include "store/LibData.h"

#include "files/AtomicFile.h"
#include "jet/CDaoDatabase.h"

#include <filesystem>

const char16_t* const FieldTypeTexts[5] = {u"字符串", u"整数", u"浮点数", u"布尔值", u"日期"};
const char16_t* const DefaultViewNames[5] = {u"主视图", u"左视图", u"俯视图", u"其他视图", u"辅助视图"};

CString FieldTypeText(FieldType type) {
    int v = int(type);
    // Values outside 1 to 5 fall back to the first text, that of String.
    return FieldTypeTexts[(v >= 1 && v <= 5) ? v - 1 : 0];
}

FieldType FieldTypeFromText(const CString& text) {
    for (int i = 0; i < 5; ++i)
        if (text == FieldTypeTexts[i])
            return FieldType(i + 1);
    return FieldType::String;
}

LibDefineItem::LibDefineItem() = default;
LibDefineItem::~LibDefineItem() = default;
LibContItem::LibContItem() = default;
LibContItem::~LibContItem() = default;
ViewType::ViewType() = default;
ViewType::~ViewType() = default;

void DeleteLibDefineItem(LibDefineItem* item) {
    delete item;
}
void DeleteLibContItem(LibContItem* item) {
    delete item;
}
void DeleteViewType(ViewType* item) {
    delete item;
}

LibData::LibData() = default;

LibData::~LibData() {
    for (auto* f : Fields)
        DeleteLibDefineItem(f);
    Fields.RemoveAll();
    for (auto* e : Entries)
        DeleteLibContItem(e);
    Entries.RemoveAll();
    for (auto* v : Views)
        DeleteViewType(v);
    Views.RemoveAll();
    try {
        CloseDatabase();
    } catch (...) {
        // Nothing to tell from a destructor; the file on disk is whole.
    }
    PictureTypes.clear();
}

void DeleteLibData(LibData* data) {
    delete data;
}

void LibData::CloseDatabase() {
    if (Database) {
        std::unique_ptr<CDaoDatabase> db = std::move(Database);
        if (db->IsOpen())
            db->Close();
    }
    // A library begun but never finished by CreateTables was never flushed:
    // the engine drops it and the file it was to replace stays as it is.
}
