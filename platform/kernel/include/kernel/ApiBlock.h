// API blocks: kernel code run so that a failure undoes what it did. Entities
// made inside a failed block are deleted and entities changed inside it get
// their fields back; blocks nest (an inner success joins the outer block).
#pragma once
#include "kernel/Outcome.h"

#include <utility>

namespace kernel {

// One open block; undoes its work on destruction unless committed.
class ApiBlock {
public:
    ApiBlock();
    ~ApiBlock();
    ApiBlock(const ApiBlock&) = delete;
    ApiBlock& operator=(const ApiBlock&) = delete;
    void commit();
    void rollback();

private:
    bool m_open = true;
};

// The outcome of an exception caught at the kernel's edge: a KernelError gives
// its code, anything else the generic API failure.
outcome outcomeOfCurrentException();

// Throws KernelError when the outcome failed (for calls inside a block).
void check_outcome(const outcome& o);

// Runs fn inside a block: ok when it returns normally and result (which fn may
// set) is ok; otherwise the block is undone and the failure returned.
template <typename Fn> outcome runApiBlock(outcome& result, Fn&& fn) {
    ApiBlock block;
    try {
        std::forward<Fn>(fn)();
        if (!result.ok()) {
            block.rollback();
            return result;
        }
        block.commit();
        return outcome();
    } catch (...) {
        outcome failed = outcomeOfCurrentException();
        block.rollback();
        return failed;
    }
}

// An API call's body inside a block; nothing of any kind leaves it (a failure
// of the block's own undoing becomes the generic API failure).
template <typename Fn> outcome runGuardedBlock(Fn&& fn) {
    try {
        outcome result;
        return runApiBlock(result, std::forward<Fn>(fn));
    } catch (...) {
        return outcome(err::ApiFailed);
    }
}

// A query that changes nothing: its failure as an outcome, without a block.
template <typename Fn> outcome runQuery(Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
        return outcome();
    } catch (...) {
        return outcomeOfCurrentException();
    }
}

} // namespace kernel

// API_BEGIN ... API_END around kernel calls that are not API calls; declares
// `outcome result`, which holds the block's outcome afterwards.
#define API_BEGIN                                                                                            \
    ::kernel::outcome result;                                                                                \
    result = ::kernel::runApiBlock(result, [&]() {
#define API_END                                                                                              \
    });
