/*
 * Holds the process-wide settings: named integer options, the save version, the file info and the
 * save date. Setters check their input before changing the shared state, and the current...
 * functions hand the values out. Everything lives in this translation unit's static storage, so a
 * setting lasts until it is changed again or, for options, until reset_options.
 */
#include "kernel/Options.h"

#include "Settings.h"

#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace kernel {
namespace {

struct Option {
    const char* name;
    int defaultValue;
};

// The complete set of options. Names outside it are refused by the get and set calls, so a new
// option needs an entry here.
constexpr Option kOptions[] = {
    {"compress_bb", 0},         {"annotations", 0},      {"check_level", 20},
    {"lop_repair_self_int", 0}, {"lop_check_invert", 1}, {"lop_ff_int", 1},
};

std::map<std::string, int>& optionValues() {
    // Filled from the defaults on first use.
    static std::map<std::string, int> values = [] {
        std::map<std::string, int> v;
        for (const Option& o : kOptions)
            v[o.name] = o.defaultValue;
        return v;
    }();
    return values;
}

int g_saveVersion = 600;
FileInfo g_fileInfo;
std::string g_fixedDate;
bool g_dateFixed = false;

} // namespace

outcome api_set_int_option(const char* name, int value) {
    if (!name)
        return outcome(err::NullArgument);
    // find is used rather than [], which would silently add an unknown name to the map.
    auto it = optionValues().find(name);
    if (it == optionValues().end())
        return outcome(err::UnknownOption, name);
    it->second = value;
    return outcome();
}

outcome api_get_int_option(const char* name, int& value) {
    if (!name)
        return outcome(err::NullArgument);
    auto it = optionValues().find(name);
    if (it == optionValues().end())
        return outcome(err::UnknownOption, name);
    value = it->second;
    return outcome();
}

void reset_options() {
    for (const Option& o : kOptions)
        optionValues()[o.name] = o.defaultValue;
}

// Covers 2.0 to 7.9 in the hundredfold form.
bool writableSaveVersion(int version) {
    return version >= 200 && version <= 799;
}

outcome api_save_version(int major, int minor) {
    // Versions are major.minor with a single-digit minor (6.0 is 600, 7.1 is 710).
    int version = major >= 0 && minor >= 0 && minor <= 9 && major < 100 ? major * 100 + minor * 10 : -1;
    // Malformed input has become -1 and fails the same range test, so 6.12 is refused for its
    // two-digit minor. The error text shows the numbers as given.
    if (!writableSaveVersion(version))
        return outcome(err::UnsupportedVersion, std::to_string(major) + "." + std::to_string(minor));
    g_saveVersion = version;
    return outcome();
}

outcome api_get_save_version(int& major, int& minor) {
    major = g_saveVersion / 100;
    // Reverses the encoding: 710 gives major 7 and (710 % 100) / 10 = 1.
    minor = (g_saveVersion % 100) / 10;
    return outcome();
}

int currentSaveVersion() {
    return g_saveVersion;
}

void FileInfo::set_product_id(const char* id) {
    m_product = id ? id : "";
}
void FileInfo::set_units(double units) {
    m_units = units;
}
void FileInfo::reset() {
    m_product.clear();
    m_units = -1.0;
}

outcome api_set_file_info(unsigned mask, const FileInfo& info) {
    // An unknown bit refuses the whole call before either field is written.
    if (mask & ~(FileIdent | FileUnits))
        return outcome(err::InvalidArgument, "file info mask");
    if (mask & FileIdent)
        g_fileInfo.set_product_id(info.product_id().c_str());
    if (mask & FileUnits)
        g_fileInfo.set_units(info.units());
    return outcome();
}

outcome api_get_file_info(FileInfo& info) {
    info = g_fileInfo;
    return outcome();
}

const FileInfo& currentFileInfo() {
    return g_fileInfo;
}

void set_save_date(const char* ctimeText) {
    // A null text returns to the clock; the separate flag records whether a text was given at all.
    g_dateFixed = ctimeText != nullptr;
    g_fixedDate = ctimeText ? ctimeText : "";
}

bool save_date_fixed() {
    return g_dateFixed;
}

std::string currentSaveDate() {
    if (g_dateFixed)
        return g_fixedDate;
    std::time_t now = std::time(nullptr);
    char buffer[64] = {};
    std::tm tmNow{};
    // The _r form fills the caller's struct instead of a shared static one.
    localtime_r(&now, &tmNow);
    // ctime form without the trailing newline
    std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &tmNow);
    return buffer;
}

outcome api_logging(bool) {
    return outcome();
}

} // namespace kernel
