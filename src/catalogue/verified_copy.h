#pragma once
// The step of a batch that copies media files into a folder: each file hashed as it is
// copied, read back from the target device when the copy is to be verified, and recorded in
// the folder's hash history once it has its name.

#include <functional>

#include "catalogue/copy_history.h"
#include "catalogue/media_file.h"

namespace mt {

std::function<void(MediaFile&, const CopyProgress&)> VerifiedCopyStep(const FolderItem& folder,
                                                                      bool verify,
                                                                      CopyHistory& history);

}  // namespace mt
