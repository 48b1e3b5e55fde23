// Builds the seed folder that ships beside the program: the libraries a
// user's empty library folder is filled with. Written afresh at every build
// by the store itself, so the files are what the program writes and reads.
//   partavo_make_seed <seed folder> <stamp file>
#include "store/LibData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

struct Field {
    const char16_t* name;
    FieldType type;
    int key;
};

bool writeLibrary(const std::filesystem::path& file, std::initializer_list<Field> fields,
                  std::initializer_list<std::initializer_list<const char16_t*>> rows) {
    LibData d;
    d.Type = file.extension() == ".std" ? LibType::Std : LibType::Part;
    d.Name = CString::fromUtf8(file.stem().string());
    for (const Field& f : fields) {
        auto item = std::make_unique<LibDefineItem>();
        item->Name = f.name;
        item->Type = f.type;
        item->Flag = f.key;
        d.Fields.Add(item.release());
    }
    int row = 0;
    for (const auto& values : rows) {
        ++row;
        int col = 0;
        for (const char16_t* v : values) {
            auto e = std::make_unique<LibContItem>();
            e->Rows = row;
            e->ListIndex = col++;
            e->Value = v;
            d.Entries.Add(e.release());
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const bool ok =
        d.CreateDatabase(CString::fromUtf8(file.string())) && d.CreateTables() && d.StoreFailures.empty();
    for (const CString& f : d.StoreFailures)
        std::fprintf(stderr, "%s\n", f.toUtf8().c_str());
    d.CloseDatabase();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: partavo_make_seed <seed folder> <stamp file>\n");
        return 2;
    }
    const std::filesystem::path seed(argv[1]);
    std::error_code ec;
    std::filesystem::remove_all(seed, ec);
    if (!writeLibrary(seed / "示例" / "常用螺栓.std",
                      {{u"规格", FieldType::String, 1}, {u"长度", FieldType::Integer, 0}},
                      {{u"M8", u"40"}, {u"M10", u"50"}, {u"M12", u"60"}})) {
        std::fprintf(stderr, "partavo_make_seed: cannot write the seed libraries into %s\n", argv[1]);
        return 1;
    }
    std::ofstream(argv[2]) << "seed written\n";
    return 0;
}
