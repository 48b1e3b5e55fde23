// SAT text save and restore of entity lists, through a FileInterface or a
// C stream, and the kernel's own text streams.
//
// Writing: versions 2.0 to 7.0 (record layout switched on the save version).
// Reading: text written by this kernel and by other programs from version 1.6
// on (ACIS 4 to 7 layouts, the later layouts with ids, boxes and sequence
// numbers, and the ASM layout). Unknown topology or geometry records fail
// with a message naming the record; unknown attributes are skipped.
#pragma once
#include "kernel/EntityList.h"
#include "kernel/FileInterface.h"
#include "kernel/Outcome.h"
#include "kernel/SatTextStream.h"
#include "kernel/Tolerances.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kernel {

class ENTITY;

// What a restore found in the header.
struct SatHeader {
    long version = 0;
    long records = 0;
    long entities = 0;
    long flags = 0;
    std::string productId;
    std::string kernelVersion;
    std::string date;
    double units = -1;
    double resabs = kDefaultResabs;
    double resnor = kDefaultResnor;
};

// Saves the entities of list (with everything they reach) in the save version
// in force.
outcome api_save_entity_list_file(FileInterface* stream, const ENTITY_LIST& list);
// Restores the top-level entities of a SAT text into list (appended).
outcome api_restore_entity_list_file(FileInterface* stream, ENTITY_LIST& list, SatHeader* header = nullptr);

// The same through a C stream opened in text mode.
outcome api_save_entity_list(FILE* file, bool textMode, const ENTITY_LIST& list);
outcome api_restore_entity_list(FILE* file, bool textMode, ENTITY_LIST& list, SatHeader* header = nullptr);

// Helpers for attribute classes that save and restore their own fields.
class SatWriteContext {
public:
    virtual ~SatWriteContext() = default;
    virtual FileInterface& stream() = 0;
    virtual int version() const = 0; // e.g. 600
    // Writes the index of e in the saved set ($-1 for null or not saved).
    virtual void writeEntity(const ENTITY* e) = 0;
};

class SatReadContext {
public:
    virtual ~SatReadContext() = default;
    virtual FileInterface& stream() = 0;
    virtual int version() const = 0;
    // Reads a pointer; the entity is set into *slot once all records are read.
    virtual void readEntity(ENTITY** slot) = 0;
};

} // namespace kernel
