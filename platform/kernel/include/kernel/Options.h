// Kernel settings: named integer options, the save version of SAT output, the
// file information written into SAT headers, and the header date.
#pragma once
#include "kernel/Outcome.h"

#include <string>

namespace kernel {

// Known names: "compress_bb", "annotations", "check_level",
// "lop_repair_self_int", "lop_check_invert", "lop_ff_int". Unknown names fail
// with UnknownOption.
outcome api_set_int_option(const char* name, int value);
outcome api_get_int_option(const char* name, int& value);
// Puts every option back to its default (for tests).
void reset_options();

// The version SAT output is written in, as major and minor (6.0 at start).
// Versions the writer cannot produce fail with UnsupportedVersion and leave
// the setting as it was.
outcome api_save_version(int major, int minor);
outcome api_get_save_version(int& major, int& minor);

// Product id and units of SAT headers; the mask says which fields apply.
constexpr unsigned FileIdent = 1;
constexpr unsigned FileUnits = 2;

class FileInfo {
public:
    const std::string& product_id() const { return m_product; }
    double units() const { return m_units; } // millimetres per model unit
    void set_product_id(const char* id);
    void set_units(double units);
    void reset();

private:
    std::string m_product;
    double m_units = -1.0; // unset
};

outcome api_set_file_info(unsigned mask, const FileInfo& info);
outcome api_get_file_info(FileInfo& info);

// The date of SAT headers: null writes the current time (in ctime form);
// a text fixes it, so that two saves of one body give the same bytes.
void set_save_date(const char* ctimeText);
bool save_date_fixed();

// Kernel switch of the viewer set-up; it has no effect beyond its outcome.
outcome api_logging(bool on);

} // namespace kernel
