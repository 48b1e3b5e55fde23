/*
 * While a SaveFault lives, counts the system calls of a save and makes the nth fail with the
 * chosen error, through globals shared with failThisSaveCall.
 */
#include "files/SaveFault.h"

#include "SaveCalls.h"

#include <atomic>
#include <cassert>

namespace files {
namespace {

std::atomic<int> g_nth{0}; // 0: no fault armed
std::atomic<int> g_error{0};
std::atomic<int> g_calls{0};
std::atomic<bool> g_fired{false};

} // namespace

bool failThisSaveCall() {
    if (g_nth.load(std::memory_order_relaxed) == 0)
        return false;
    const int call = ++g_calls;
    if (call != g_nth.load())
        return false;
    g_fired = true;
    errno = g_error.load();
    return true;
}

SaveFault::SaveFault(int nth, int error) {
    assert(nth > 0 && g_nth.load() == 0 && "one SaveFault at a time");
    g_calls = 0;
    g_fired = false;
    g_error = error;
    // Stored last: a nonzero g_nth starts the counting, so the error and the cleared count must
    // already be in place.
    g_nth = nth;
}

SaveFault::~SaveFault() {
    g_nth = 0;
}

bool SaveFault::fired() const {
    return g_fired.load();
}

int SaveFault::calls() const {
    return g_calls.load();
}

} // namespace files
