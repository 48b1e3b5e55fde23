// Deleter policies and guards for kernel objects, the companions of the
// owning templates in AsTools.h.
#pragma once
#include "ACIS/AsTools.h"

namespace kernel {
class ENTITY;
class BODY;
class SPAposition;
} // namespace kernel

// Deletes an entity through the kernel. destroy gives the outcome to
// checkOutcome (a refused deletion throws); destroyQuiet only records the
// number in lastErrorCode, for destructors.
struct CDeleteEntity {
    static void destroy(kernel::ENTITY* e);
    static void destroyQuiet(kernel::ENTITY* e) noexcept;
};

// Position arrays come from the kernel's allocator and go back to it.
template <> struct TDeleteArray<kernel::SPAposition> {
    static void destroy(kernel::SPAposition* p);
    static void destroyQuiet(kernel::SPAposition* p) noexcept;
};

template <typename T> class TAsDeleteEntityVector : public TAsDeletePtrVector<T, CDeleteEntity> {
public:
    using TAsDeletePtrVector<T, CDeleteEntity>::TAsDeletePtrVector;
};
