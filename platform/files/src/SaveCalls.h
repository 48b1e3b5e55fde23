// Every system call of a save goes through here: counted for SaveFault, which
// may fail it, and made again after a signal.
#pragma once
#include "base/RetryOnSignal.h"

namespace files {

// True when SaveFault picked this call to fail; errno is then set.
bool failThisSaveCall();

template <typename Call> auto saveCall(Call&& call) -> decltype(call()) {
    return base::retryOnSignal([&]() -> decltype(call()) { return failThisSaveCall() ? -1 : call(); });
}

// For close(), which must not be repeated: the descriptor is gone either way.
template <typename Call> auto saveCallOnce(Call&& call) -> decltype(call()) {
    return failThisSaveCall() ? -1 : call();
}

} // namespace files
