// The error codes of the writer's Status results.
#pragma once

namespace jet {

enum WriteError : int {
    TooLarge = 1,    // past the format's size limits
    FileSystem = 2,  // the file could not be written (or memory ran out)
    Unsupported = 3, // content the writer cannot store
};

} // namespace jet
