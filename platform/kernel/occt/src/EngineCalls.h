// What the engine-backed kernel calls share: the check of a body argument and
// the guard that turns the engine's exceptions (not std::exceptions) into
// kernel errors.
#pragma once
#include "kernel/ApiBlock.h"
#include "kernel/Entity.h"
#include "kernel/Outcome.h"

#include <Standard_Failure.hxx>

namespace kernel::occt {

// Null, deleted or non-body entities are refused with their kernel errors.
inline void requireBody(const ENTITY* e) {
    require_alive(e);
    if (!is_BODY(e))
        sys_error(err::WrongEntityType);
}

// Runs engine code; an engine exception becomes EngineFailure with its
// message, or `what` when it has none.
template <typename Fn> auto engineCall(const char* what, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const Standard_Failure& f) {
        throw KernelError(err::EngineFailure, f.GetMessageString() ? f.GetMessageString() : what);
    }
}

// Engine code inside one API block; nothing of any kind leaves it.
template <typename Fn> outcome guardedEngine(Fn&& fn) {
    try {
        outcome result;
        return runApiBlock(result, [&] { engineCall("engine failure", fn); });
    } catch (...) {
        return outcome(err::ApiFailed);
    }
}

} // namespace kernel::occt
