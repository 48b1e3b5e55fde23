// Runs the independent Jet readers on a file and checks that what they see
// equals what the test wrote: mdb-schema, mdb-export and mdb-json from
// mdbtools, and the npm package mdb-reader under Node.
#pragma once
#include "JetModel.h"

#include <filesystem>
#include <string>

namespace jet_testing {

// Runs a command, answers its standard output; fails the test on a nonzero exit.
std::string run(const std::string& command);
std::string quote(const std::filesystem::path& p);

// Every expected table (columns, types, sizes, auto-increment, primary key,
// unique indexes, every row with binaries byte for byte) must be what each
// reader reports; no reader may report a user table that is not expected.
void expectReadersAgree(const std::filesystem::path& file, const std::deque<jet::Table>& expected);

} // namespace jet_testing
