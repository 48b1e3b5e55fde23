// The handler every interface operation runs its work in: the cache knows
// the operation is under way (its lookups pin their entries), and nothing
// thrown inside, whatever its type, reaches the host.
#pragma once
#include "ACIS/CAsCache.h"

template <typename R, typename Work> R runOperation(CAsCache& cache, R failure, Work&& work) noexcept {
    try {
        CAsCache::Operation operation(cache);
        return work();
    } catch (...) {
        return failure;
    }
}

// The same, with the outputs the operation clears when it fails.
template <typename R, typename Work, typename OnFailure>
R runOperation(CAsCache& cache, R failure, Work&& work, OnFailure&& onFailure) noexcept {
    try {
        CAsCache::Operation operation(cache);
        return work();
    } catch (...) {
        try {
            onFailure();
        } catch (...) {
        }
        return failure;
    }
}
