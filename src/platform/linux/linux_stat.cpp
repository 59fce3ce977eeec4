/*
 * Turns a statx answer into the platform's FileInfo: the kind of entry, a size for regular files
 * only, the device and inode, and a creation time taken from the birth time when statx reported
 * one.
 */
#include "platform/linux/linux_stat.h"

#include <sys/sysmacros.h>

namespace mt {

FileInfo InfoFromStatx(const struct statx& sx) {
    FileInfo info;
    info.exists = true;
    info.isSymlink = S_ISLNK(sx.stx_mode);
    info.isFolder = S_ISDIR(sx.stx_mode);
    info.isSpecial = !S_ISREG(sx.stx_mode) && !S_ISDIR(sx.stx_mode) && !S_ISLNK(sx.stx_mode);
    info.size = S_ISREG(sx.stx_mode) ? sx.stx_size : 0;
    info.device = static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    if (sx.stx_mask & STATX_INO) info.inode = sx.stx_ino;
    const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    // Seconds and nanoseconds are summed, then cast to TimePoint's duration, which drops any
    // precision finer than that duration.
    info.created = TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
    return info;
}

}  // namespace mt
