/*
 * Sets up the kernel for viewing and file output, answers capability and error queries, and
 * transforms cached entities. The cache and the kernel share a fixed order at the end: cached
 * bodies go first, then the kernel stops if this is the last object. Exceptions are turned into
 * return values or dropped in several places, so callers go by the result.
 */
#include "ACIS/CAsViewer.h"

#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/AsTools.h"
#include "AsOperation.h"

#include <kernel/Math.h>
#include <kernel/Options.h>
#include <kernel/Outcome.h>

#include <new>

CAsViewer::CAsViewer() {
    checkOutcome(kernel::api_logging(false));
    checkOutcome(kernel::api_set_int_option("compress_bb", 1));
    checkOutcome(kernel::api_set_int_option("annotations", 0));
    checkOutcome(kernel::api_save_version(6, 0));
    checkOutcome(kernel::api_set_int_option("check_level", 10));
    kernel::FileInfo info;
    info.set_product_id("rava");
    info.set_units(1000.0);
    checkOutcome(kernel::api_set_file_info(kernel::FileIdent | kernel::FileUnits, info));
    // Counted last, since a constructor that throws gets no destructor call, and an earlier count
    // would never be taken back.
    acis_bridge::objectBuilt();
}

CAsViewer::~CAsViewer() {
    try {
        m_cache.clear();
        if (acis_bridge::lastObject())
            acis_bridge::stopKernel();
    } catch (...) {
    }
    CModeler::s_pModeler = nullptr;
    // This comes after the question about the last object, which has to be asked while this one
    // still counts.
    acis_bridge::objectEnded();
}

bool CAsViewer::queryCapabilityA() {
    return true;
}

bool CAsViewer::queryCapabilityB() {
    return true;
}

bool CAsViewer::canModel() {
    return false;
}

// Blocks handed to the host are allocated with the global operator new of
// their byte size (newForHost), never with new[], so this one call releases every kind.
void CAsViewer::freeMemory(void* block) {
    ::operator delete(block);
}

void CAsViewer::clearCache() {
    try {
        m_cache.clear();
    } catch (...) {
    }
}

int CAsViewer::transformEntity(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const HostMatrix* m) {
    lastErrorCode = 0;
    if (!out || !m)
        return 0;
    return runOperation(m_cache, 0, [&] {
        // Read before anything is written, so that out may be the same object as the input.
        const CDbAcisEntityData::EType type = entity.getType();
        auto position = m_cache.findOrRestore(entity);
        position->second.object->transform(toKernelTransform(m));
        // The object was moved in place and no longer matches its old key. It leaves the map
        // before the save, so a failed save can't leave the moved body under the old text.
        CacheEntry entry = m_cache.remove(position);
        std::size_t length = 0;
        TAutoPtr<char, TDeleteArray<char>> sat(saveBodyToSat(entry.object->getBody(), &length));
        out->setSat(std::string(sat.get(), length));
        out->setType(type);
        m_cache.insert(*out, entry);
        return 1;
    });
}

// Box and perimeter: AsMeasurements.cpp (display: AsDisplayOperations.cpp;
// snap and grip points: AsSnapPoints.cpp).

int CAsViewer::lastError() {
    return lastErrorCode;
}

int CAsViewer::getErrorText(int code, std::string* out) {
    if (!out)
        return 0;
    try {
        *out = kernel::errorText(code);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CAsViewer::unsupportedOperation(const void*, const void*, const void*, const void*, const void*) {
    return 0;
}
