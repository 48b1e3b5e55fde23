// The check every operation runs on the body it made before handing it out.
#pragma once
#include "kernel_occt/BodyCheck.h"

namespace kernel {
class BODY;
}

namespace kernel::occt {

// Throws KernelError with the number and text of the first problem the
// geometric check finds in the body.
void requireSoundBody(BODY* body, BodyCheckLevel level = BodyCheckLevel::Quick);

} // namespace kernel::occt
