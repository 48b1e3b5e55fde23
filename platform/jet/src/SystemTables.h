// The catalogue tables Jet creates in every database and the rows that
// describe the database's containers, system tables and user tables.
#pragma once
#include "JetModel.h"

#include <cstdint>
#include <vector>

namespace jet {

// MSysObjects, MSysACEs, MSysQueries, MSysRelationships, in that order; the
// first one must be written at page 2.
std::vector<Table> systemTables();

// Fills MSysObjects (tables[0]) with the catalogue rows; tdefPages[i] is the
// definition page of allTables[i] (system tables first, then user tables).
void fillCatalogue(Table& msysObjects, const std::vector<const Table*>& allTables,
                   const std::vector<uint32_t>& tdefPages, double created);

} // namespace jet
