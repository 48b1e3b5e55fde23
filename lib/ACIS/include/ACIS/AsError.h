// The bridge's error convention. Every kernel outcome goes through
// checkOutcome, which records its number in lastErrorCode (0 for success) and
// turns a failure into a std::exception without a message; the operation's
// handler then returns its failure value and the host asks lastError and
// getErrorText for the reason. Checks of the bridge's own throw without an
// outcome, so lastErrorCode keeps the last number seen (normally 0).
#pragma once
#include <exception>

namespace kernel {
class outcome;
class BODY;
} // namespace kernel

// One bit per kernel component the bridge started (see AsKernelStart.h).
extern unsigned kernelComponentFlags;
// The kernel error number of the last outcome checkOutcome saw.
extern int lastErrorCode;

void checkOutcome(const kernel::outcome& result);

// The kernel's entity check and quick geometric check of a body about to be
// handed out; a problem throws with its error number in lastErrorCode.
// A body handed out as a solid must have closed shells; sheets and regions
// need not.
void checkBody(kernel::BODY* body, bool solid = true);

// A failed check of the bridge's own.
[[noreturn]] inline void failBridgeCheck() {
    throw std::exception();
}
