// Moving the lumps and wires of one body into another, so that an operation
// can build its result aside and swap it into the body it was asked to change
// (the BODY object the caller holds stays the same).
#pragma once

namespace kernel {
class BODY;
}

namespace kernel::occt {

// Moves the lumps and wires of from behind those of to.
void appendContents(BODY* from, BODY* to);

// Puts the contents of fresh into body and loses fresh; the old contents come
// back in a body of their own, to be deleted once the change has succeeded.
BODY* replaceContents(BODY* body, BODY* fresh);

} // namespace kernel::occt
