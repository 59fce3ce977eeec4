#pragma once
// The media volumes, databases and bins the benchmark works on, generated in a folder of its
// own: media files that carry their project in the trailer, some with an AppleDouble sidecar,
// a media database listing them, and bins holding some of their mob ids among other bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct GeneratedFile {
    std::string name;
    std::string project;
    std::string mobId;  // 8 bytes
};

struct VolumeSpec {
    int files = 0;
    int projects = 1;
    size_t payload = 256;         // bytes of each file before its project field and tail
    bool withDatabase = false;    // a database listing every file
    int sidecarEvery = 0;         // every n-th file gets a sidecar with its type and a fork
    std::string prefix = "clip";  // of the file names
    uint32_t firstMob = 1;
};

struct GeneratedVolume {
    std::string top;
    std::string media;
    std::vector<GeneratedFile> files;
};

// The 8-byte mob id of the n-th file: distinct for every n.
std::string MobId(uint32_t n);
// The bytes of a media file: payload, the project field, a tail with "_PJ" and its offset.
std::string MediaBytes(const std::string& project, size_t payload);
// Writes a whole file; throws when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);

// Makes top (its "OMFI MediaFiles", the files, the database) and returns what it made.
GeneratedVolume MakeVolume(const std::string& top, const VolumeSpec& spec);

// A bin of about size bytes: records of clip data (names, numbers, small values, as real
// bins hold) with the given ids among them, each id once at least.
std::string BinBytes(size_t size, const std::vector<std::string>& ids, uint64_t seed);

}  // namespace bench
