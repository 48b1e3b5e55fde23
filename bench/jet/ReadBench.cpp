// Reading a library-sized Jet file through our reader (with its structure
// checks) against mdb-export, which reads the same tables through libmdb
// alone and writes them to /dev/null. Target: ours within 1.6x of
// mdb-export's time. The file: a table of 3,000 rows each with a 40 KB long
// binary and a memo of 3,000 characters, and a table of 30,000 short rows.
//
// Run: build/default/bench/jet/bench_jet_read
#include "jet/CDaoDatabase.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using base::CString;

// The blobs alone come to 3,000 × 40,960 = 122,880,000 bytes, so they make up most of what both
// readers have to move.
constexpr int kBlobRows = 3000;
constexpr size_t kBlobBytes = 40 * 1024;
constexpr int kMemoChars = 3000;
constexpr int kShortRows = 30000;

// Runs once, before any timing. Each table's definition and recordset live in an inner scope, so
// they are destroyed before the next table starts and before the database they point to is closed.
void writeFile(const fs::path& file) {
    CDaoDatabase db;
    db.Create(CString::fromUtf8(file.string()));
    {
        CDaoTableDef def(&db);
        def.Create(u"Pictures");
        def.CreateField(u"ID", short(4), 4, dbAutoIncrField | dbFixedField);
        def.CreateField(u"Name", short(10), 255, dbVariableField);
        def.CreateField(u"Notes", short(12), 0, dbVariableField);
        def.CreateField(u"Picture", short(11), 0, dbVariableField);
        def.Append();
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        std::u16string memo;
        // Every seventh character, from index 0, is non-ASCII (429 of the 3,000), so the memo
        // isn't plain ASCII text. Index 1 gives 'b' and index 26 gives 'a'.
        for (int i = 0; i < kMemoChars; ++i)
            memo.push_back(char16_t(i % 7 == 0 ? u'视' : u'a' + i % 26));
        for (int r = 0; r < kBlobRows; ++r) {
            // Bytes wrap modulo 256: in row 1, index 2 holds 262 + 1 = 263, stored as 7.
            // Neighbouring rows therefore differ in every byte, while rows 256 apart hold equal
            // blobs.
            std::vector<uint8_t> blob(kBlobBytes);
            for (size_t k = 0; k < blob.size(); ++k)
                blob[k] = uint8_t(k * 131 + size_t(r));
            rs.AddNew();
            rs.SetFieldValue(u"Name", COleVariant(CString::fromUtf8("view " + std::to_string(r))));
            rs.SetFieldValue(u"Notes", COleVariant(CString(memo)));
            rs.SetFieldValue(u"Picture", COleVariant(blob));
            rs.Update();
        }
    }
    {
        CDaoTableDef def(&db);
        def.Create(u"Values");
        def.CreateField(u"ID", short(4), 4, dbAutoIncrField | dbFixedField);
        def.CreateField(u"Rows", short(4), 4, dbFixedField);
        def.CreateField(u"Value", short(10), 255, dbVariableField);
        def.Append();
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        for (int r = 0; r < kShortRows; ++r) {
            rs.AddNew();
            // Integer division gives 20 consecutive rows the same number: rows 0 to 19 get 0, and
            // the last row gets 1499.
            rs.SetFieldValue(u"Rows", COleVariant(long(r / 20)));
            rs.SetFieldValue(u"Value", COleVariant(CString::fromUtf8("M" + std::to_string(r) + "×50")));
            rs.Update();
        }
    }
    db.Close();
}

// Both arrays share one index, and their names must match those created in writeFile. The nullptr
// fills the shorter row up to four columns, and readOurs skips it.
const char* const kTables[] = {"Pictures", "Values"};
const char* const kColumns[][4] = {{"ID", "Name", "Notes", "Picture"}, {"ID", "Rows", "Value", nullptr}};

// Opens the database afresh on each call, so the timed runs include opening it and its tables. The
// total adds blob bytes to text lengths in characters.
size_t readOurs(const fs::path& file) {
    size_t bytes = 0;
    CDaoDatabase db;
    db.Open(CString::fromUtf8(file.string()), false, true, u"");
    for (size_t t = 0; t < 2; ++t) {
        CDaoTableDef def(&db);
        def.Open(CString::fromUtf8(kTables[t]));
        CDaoRecordset rs(&db);
        rs.Open(&def, dbOpenTable, 0);
        for (; !rs.IsEOF(); rs.MoveNext())
            for (const char* c : kColumns[t]) {
                if (!c)
                    continue;
                COleVariant v = rs.GetFieldValue(CString::fromUtf8(c));
                bytes += v.bytes().size() + size_t(v.bstrVal().GetLength());
            }
    }
    return bytes;
}

// Starts one shell command per table, so the peer's time includes two program starts. The single
// quotes keep a path with spaces as one argument.
void readWithMdbExport(const fs::path& file) {
    for (const char* t : kTables) {
        std::string command = "mdb-export -b raw '" + file.string() + "' " + t + " > /dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "mdb-export failed\n");
    }
}

// Keeps the shortest run, since other load on the machine can only lengthen one. The starting 1e9
// seconds gives way to the first real time.
template <typename F> double bestOf(int runs, F f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        f();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / ("bench-jet-read-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "lib.mdb";
    writeFile(file);
    size_t bytes = 0;
    const double ours = bestOf(5, [&] { bytes = readOurs(file); });
    const double peer = bestOf(5, [&] { readWithMdbExport(file); });
    const double ratio = ours / peer;
    std::printf("file %.1f MB, %zu value bytes read\n", double(fs::file_size(file)) / 1e6, bytes);
    std::printf("our reader   %.3f s\nmdb-export   %.3f s\n", ours, peer);
    // The test uses the unrounded ratio: 1.604 prints as 1.60 but is NOT met. The exit status
    // stays 0 either way.
    std::printf("ratio %.2f (target: at most 1.60): %s\n", ratio, ratio <= 1.6 ? "met" : "NOT met");
    // With an error code, a failed cleanup doesn't throw after the results are printed.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
