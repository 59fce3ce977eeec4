#pragma once
// What stops a batch of moves or copies from going on (another process working in a media
// folder, a copy target that cannot be made or is gone): the failure it means for each file
// not done, what that failure is about, and a sentence that explains it.

#include <string>

#include "platform/file_system.h"

namespace mt {

struct BatchObstacle {
    FileError error;          // for the line of each file it stops
    std::string about;        // the folder it is about
    std::string explanation;  // for a message box
};

}  // namespace mt
