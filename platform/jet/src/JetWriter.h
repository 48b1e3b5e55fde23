// Writes a whole Jet 4 database from its in-memory picture: definition page,
// global usage map, the system tables Jet keeps its catalogue in, and per
// table its definition, data pages, long-value pages and index pages.
#pragma once
#include "JetModel.h"
#include "WriteError.h"

#include "base/Result.h"

#include <filesystem>

namespace jet {

struct WriteOptions {
    uint64_t maxFileBytes = 0x80000000ull; // the format's limit
};

// Writes a whole database at once (DatabaseBuilder adds tables and rows one
// by one). The file appears at target complete or not at all: pages go to a
// temporary file in the same folder, which is flushed and then renamed
// over target (files::AtomicFile; tests fail its steps through
// files::SaveFault). On failure target is untouched and the temporary is gone.
// Error codes: WriteError.
base::Status writeDatabase(const Database& db, const std::filesystem::path& target,
                           const WriteOptions& options = {});

} // namespace jet
