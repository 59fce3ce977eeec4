#include "platform/temporary_names.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>

namespace mt {

namespace {

constexpr std::string_view kMark = ".mactarnwick-";
constexpr std::string_view kEnding = ".part";
// How much of a file's name its temporary takes: with the dot, the mark, the random part and
// the ending, the temporary's name stays within the 255 bytes a name may have.
constexpr size_t kStem = 180;

// 64 random bits for each temporary: from the system's entropy once, then a generator.
uint64_t RandomBits() {
    static std::mutex mutex;
    static std::mt19937_64 generator([] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }());
    std::lock_guard<std::mutex> lock(mutex);
    return generator();
}

}  // namespace

std::string TemporaryName(const std::string& name) {
    // The stem is cut at a character boundary, so the temporary's name stays valid UTF-8.
    size_t stem = std::min(name.size(), kStem);
    while (stem > 0 && stem < name.size() &&
           (static_cast<unsigned char>(name[stem]) & 0xC0) == 0x80) {
        --stem;
    }
    char random[17];
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(RandomBits()));
    return "." + name.substr(0, stem) + std::string(kMark) + random + std::string(kEnding);
}

bool IsTemporaryName(const std::string& name) {
    return name.size() > 1 + kMark.size() + kEnding.size() && name.front() == '.' &&
           name.find(kMark) != std::string::npos &&
           name.compare(name.size() - kEnding.size(), kEnding.size(), kEnding) == 0;
}

}  // namespace mt
