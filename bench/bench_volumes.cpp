/*
 * Writes the benchmark's material to disk. MakeVolume creates the media folder under a top folder
 * and writes each media file through MediaBytes and WriteFile. It adds AppleDouble sidecars to
 * some of the files and builds the media database in memory as it goes, writing it only when
 * asked. MobId gives each file its 8-byte id, which goes into the database records and can be
 * handed to BinBytes to scatter through a generated bin. The output depends only on the spec, the
 * file numbers and the seed, never on the clock.
 */
#include "bench_volumes.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "catalogue/media_names.h"
#include "platform/mac/apple_double.h"

namespace bench {

namespace {
// The low byte comes first, and only the low 16 bits of v are kept.
void PutLE16(std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void PutLE32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutBE16(std::string& s, int v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
void PutBE32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

// The id is the high 32 bits of the mixed value, then its low 32 bits XORed with n, both
// big-endian.
std::string MobId(uint32_t n) {
    // A mix of the number, so that ids differ in every byte as real ones do.
    uint64_t x = (static_cast<uint64_t>(n) + 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    std::string id;
    PutBE32(id, static_cast<uint32_t>(x >> 32));
    PutBE32(id, static_cast<uint32_t>(x) ^ n);
    return id;
}

std::string MediaBytes(const std::string& project, size_t payload) {
    std::string data(payload, '\x11');
    // resize cuts a longer name or pads a shorter one with zeros to exactly 32 bytes, so the name
    // always starts right after the payload and nameAt equals payload.
    std::string name = project;
    name.resize(32, '\0');
    const uint32_t nameAt = static_cast<uint32_t>(data.size());
    data += name;
    // The tail is 36 bytes: "_PJ" and 21 zeros, the name's offset as LE32, 4 zeros, the tail's own
    // length 36 as LE16, and 2 zeros. That puts the length 4 bytes before the file's end. With
    // payload 256 the file is 256 + 32 + 36 = 324 bytes and the offset reads 256.
    std::string tail = "_PJ" + std::string(21, '\0');
    PutLE32(tail, nameAt);
    tail += std::string(4, '\0');
    // tail.size() is 32 here, and the 4 added bytes are the ones still to come.
    PutLE16(tail, static_cast<int>(tail.size()) + 4);
    tail += std::string(2, '\0');
    return data + tail;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // An existing file is truncated and rewritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes after what it wrote. A zero or
    // failed write closes the descriptor and throws.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

GeneratedVolume MakeVolume(const std::string& top, const VolumeSpec& spec) {
    GeneratedVolume volume;
    volume.top = top;
    volume.media = top + "/" + std::string(mt::kMediaFolderName);
    std::filesystem::create_directories(volume.media);
    // The database begins with 8 zero bytes and the file count as big-endian 32 bits: a 12-byte
    // header before the first record.
    std::string database(8, '\0');
    PutBE32(database, static_cast<uint32_t>(spec.files));
    volume.files.reserve(spec.files);
    for (int i = 0; i < spec.files; ++i) {
        GeneratedFile file;
        // Files cycle through the projects: with 3 projects, files 0, 1, 2 and 3 get Project0,
        // Project1, Project2 and Project0.
        file.project = "Project" + std::to_string(i % spec.projects);
        file.name = spec.prefix + std::to_string(i) + ".omf";
        file.mobId = MobId(spec.firstMob + static_cast<uint32_t>(i));
        WriteFile(volume.media + "/" + file.name, MediaBytes(file.project, spec.payload));
        // Sidecars go to files 0, n, 2n and so on. A sidecarEvery of 0 or less gives none.
        if (spec.sidecarEvery > 0 && i % spec.sidecarEvery == 0) {
            mt::AppleDouble metadata;
            metadata.finderInfo = std::string("ATmfmtwk") + std::string(24, '\0');
            // Fork lengths run from 300 to 399 bytes as i varies.
            metadata.resourceFork = std::string(300 + i % 100, 'r');
            WriteFile(volume.media + "/" + mt::SidecarName(file.name),
                      mt::EncodeAppleDouble(metadata));
        }
        // Each record is the 8-byte id, the name's length as BE16 and the name, the project's
        // length as BE16 and the project, then 12 zero bytes.
        database += file.mobId;
        PutBE16(database, static_cast<int>(file.name.size()));
        database += file.name;
        PutBE16(database, static_cast<int>(file.project.size()));
        database += file.project;
        database += std::string(12, '\0');
        volume.files.push_back(std::move(file));
    }
    // The records are assembled in any case, but the file is written only when the spec asks for
    // it.
    if (spec.withDatabase) {
        WriteFile(volume.media + "/" + std::string(mt::kDatabaseName), database);
    }
    return volume;
}

std::string BinBytes(size_t size, const std::vector<std::string>& ids, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::string bin = "Domain";
    bin.reserve(size + 1024);
    // The bytes a bin is mostly made of: small numbers, flags, padding.
    static const unsigned char kCommon[] = {0x00, 0x00, 0x00, 0x10, 0x10, 0x81, 0xEA,
                                            0xEB, 0xFB, 0xFF, 0x01, 0x02, 0xFC};
    size_t nextId = 0;
    // The records are estimated so that the ids can be spread evenly. For size 22000 that gives
    // 101 records; with 10 ids, idEvery is 10 and the ids follow records 0, 10, …, 90.
    const size_t records = size / 220 + 1;
    const size_t idEvery = ids.empty() ? 0 : std::max<size_t>(1, records / ids.size());
    // The loop stops as soon as size is reached, so a bin can exceed size by up to one record and
    // one id.
    for (size_t record = 0; bin.size() < size; ++record) {
        const int length = 40 + static_cast<int>(random() % 300);
        for (int i = 0; i < length; ++i) {
            const uint64_t r = random();
            // About one byte in four is random; the rest are drawn from kCommon.
            bin += (r % 4 == 0) ? static_cast<char>(r >> 8)
                                : static_cast<char>(kCommon[(r >> 16) % sizeof kCommon]);
        }
        bin += "Clip " + std::to_string(random() % 100000) + ".new.01";
        // nextId only advances, so the loop places each id at most once.
        if (idEvery && record % idEvery == 0 && nextId < ids.size()) bin += ids[nextId++];
    }
    // Ids that did not fit in go at the end.
    while (nextId < ids.size()) bin += ids[nextId++];
    return bin;
}

}  // namespace bench
