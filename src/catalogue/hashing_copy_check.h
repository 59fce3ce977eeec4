#pragma once
// The check of a verified copy: the source's bytes and the bytes read back from the target
// hashed alike; the copy is good when the two digests are one.

#include "ascmhl/content_hasher.h"
#include "platform/folder_item.h"

namespace mt {

class HashingCopyCheck : public CopyCheck {
public:
    explicit HashingCopyCheck(bool readsBack, HashAlgorithm algorithm = HashAlgorithm::Xxh128)
        : source_(algorithm), back_(algorithm), readsBack_(readsBack) {}
    bool ReadsBack() const override { return readsBack_; }
    void Source(const char* data, size_t count) override { source_.Update(data, count); }
    void ReadBack(const char* data, size_t count) override {
        back_.Update(data, count);
        readBack_ = true;
    }
    // Without a read-back (an unverified copy), nothing stands against the source's digest.
    bool Matches() const override { return !readBack_ || source_.Digest() == back_.Digest(); }
    HashAlgorithm algorithm() const { return source_.algorithm(); }
    // The digest of the source's bytes as they were copied.
    Bytes SourceDigest() const { return source_.Digest(); }

private:
    ContentHasher source_;
    ContentHasher back_;
    bool readBack_ = false;
    bool readsBack_;
};

}  // namespace mt
