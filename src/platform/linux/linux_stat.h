#pragma once
// statx, which Linux answers with a file's birth time where the file system keeps one.
// Private to the platform layer.

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_system.h"

namespace mt {

// What every statx of the platform layer asks for.
constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;

// What Stat tells, from a statx answer: the birth time as the creation date where the file
// system gave one, else the modification time.
FileInfo InfoFromStatx(const struct statx& sx);

}  // namespace mt
