// Shared pieces of the store tests: a library record to save, the tables the
// store must write for it, and a save that every independent reader checks.
#pragma once
#include "store/LibData.h"

#include "JetModel.h"

#include <filesystem>
#include <string>

namespace store_testing {

std::filesystem::path path(const CString& s);
CString str(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);
std::string readFile(const std::filesystem::path& p);

// The five tables as the store must write them for data, given the
// bytes its files hold (missing files as empty).
std::deque<jet::Table> expectedTables(const LibData& data);

// CreateDatabase + CreateTables + CloseDatabase at file; the saved file must
// be complete and read the same by every independent reader.
void saveChecked(LibData& data, const std::filesystem::path& file);

} // namespace store_testing
