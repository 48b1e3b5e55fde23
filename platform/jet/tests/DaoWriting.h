// Writes test tables through the DAO classes the way the library store does:
// definition, fields, append, key and index statements, then the rows.
#pragma once
#include "JetModel.h"

#include <filesystem>
#include <functional>

class CDaoDatabase;

namespace jet_testing {

// Auto-increment columns of the rows are skipped on writing; the caller
// states the numbers it expects there. beforeClose sees the database with
// every row added, before anything is written.
void writeWithDao(const std::filesystem::path& file, const std::deque<jet::Table>& tables,
                  const std::function<void(CDaoDatabase&)>& beforeClose = {});

jet::Value text(const char* utf8);
jet::Value number(int64_t v);
jet::Value bytes(size_t size, uint8_t seed);

} // namespace jet_testing
