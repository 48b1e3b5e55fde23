// The check every operation runs on the body it made before handing it out.
#pragma once

namespace kernel {
class BODY;
}

namespace kernel::occt {

// Throws KernelError with the number and text of the first problem the
// quick geometric check finds in the body.
void requireSoundBody(BODY* body);

} // namespace kernel::occt
