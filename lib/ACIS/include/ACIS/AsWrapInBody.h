// A body around a loose piece of topology, so that whatever a file or a
// builder hands back can go to the host as one body.
#pragma once

namespace kernel {
class ENTITY;
class BODY;
} // namespace kernel

// A body is returned as it is; a lump, shell, wire or face gets a new body
// (with the lump and shell it lacks) around it, linked both ways. Anything
// else throws std::exception with lastErrorCode at the kernel's generic API
// failure, and the kernel has undone every link made on the way.
kernel::BODY* wrapInBody(kernel::ENTITY* entity);
