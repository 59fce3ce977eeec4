#pragma once
// SHA-512 (FIPS 180-4), fed in pieces of any size: the hash under the C4 ids of ASC MHL.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mt {

class Sha512 {
public:
    static constexpr size_t kDigestSize = 64;
    using Digest = std::array<unsigned char, kDigestSize>;

    Sha512();
    void Update(const char* data, size_t count);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of everything given so far. The hasher is spent afterwards: Reset it before
    // feeding it again.
    Digest Finish();
    void Reset();

    // The digest of bytes, in one call.
    static Digest Of(std::string_view bytes);

private:
    void Compress(const unsigned char* block);

    std::array<uint64_t, 8> state_;
    std::array<unsigned char, 128> buffer_;
    size_t buffered_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace mt
