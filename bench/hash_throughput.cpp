// mactarnwick-hash-bench: how fast each hash of the ASC MHL history runs on this machine, in
// memory (the floor under hashing a file while it is copied), in GB/s. Run by hand; it checks
// nothing and fails nothing.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ascmhl/content_hasher.h"

namespace {

constexpr size_t kPiece = 1 << 20;  // what a copy hands over at a time

double SecondsToHash(mt::HashAlgorithm algorithm, const std::vector<char>& data, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        mt::ContentHasher hasher(algorithm);
        for (size_t at = 0; at < data.size(); at += kPiece) {
            hasher.Update(data.data() + at, std::min(kPiece, data.size() - at));
        }
        // Keeps the work from being optimized away.
        if (hasher.Digest().empty()) std::puts("");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = 256;
    if (argc > 1 && std::strcmp(argv[1], "--small") == 0) megabytes = 16;
    std::vector<char> data(megabytes << 20);
    std::mt19937_64 random(1);
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
        const uint64_t value = random();
        std::memcpy(data.data() + i, &value, 8);
    }
    std::printf("algorithm\tGB/s\t(%zu MiB in memory, best of 3)\n", megabytes);
    for (auto algorithm : {mt::HashAlgorithm::Xxh64, mt::HashAlgorithm::Xxh3,
                           mt::HashAlgorithm::Xxh128, mt::HashAlgorithm::C4}) {
        const int rounds = algorithm == mt::HashAlgorithm::C4 ? 1 : 4;
        double best = 1e30;
        for (int attempt = 0; attempt < 3; ++attempt) {
            best = std::min(best, SecondsToHash(algorithm, data, rounds) / rounds);
        }
        const std::string name(mt::AlgorithmName(algorithm));
        std::printf("%s\t%.2f\n", name == "c4" ? "sha512 (c4)" : name.c_str(),
                    static_cast<double>(data.size()) / best / 1e9);
    }
    return 0;
}
