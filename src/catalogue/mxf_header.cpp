#include "catalogue/mxf_header.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/binary_stream.h"
#include "platform/text.h"

namespace mt {

namespace {
constexpr size_t kLabelSize = 16;
// Writers set a label's version byte as they please; labels are compared without it.
constexpr size_t kVersionByte = 7;

// The keys of partition packs and of the primer pack share these 13 bytes; the 14th tells them
// apart.
constexpr std::string_view kPackPrefix("\x06\x0e\x2b\x34\x02\x05\x01\x01\x0d\x01\x02\x01\x01", 13);
constexpr uint8_t kHeaderPartitionPack = 0x02;
constexpr uint8_t kPrimerPack = 0x05;
constexpr std::string_view kFillItem(
    "\x06\x0e\x2b\x34\x01\x01\x01\x01\x03\x01\x02\x10\x01\x00\x00\x00", 16);
// Sets of 2-byte local tags and 2-byte item lengths.
constexpr std::string_view kLocalSet("\x06\x0e\x2b\x34\x02\x53\x01\x01", 8);
// The sets read here; byte 14 of the key tells which one.
constexpr std::string_view kStructuralSet(
    "\x06\x0e\x2b\x34\x02\x53\x01\x01\x0d\x01\x01\x01\x01\x01", 14);
constexpr size_t kSetKindByte = 14;
constexpr std::string_view kEssenceElement("\x06\x0e\x2b\x34\x01\x02\x01\x01", 8);
constexpr std::string_view kSmptePrefix("\x06\x0e\x2b\x34", 4);

// The labels of the two items that have no fixed tag: the primer pack gives their tags.
constexpr std::string_view kProjectNameLabel(
    "\xa5\xfb\x7b\x25\xf6\x15\x94\xb9\x62\xfc\x37\x17\x49\x2d\x42\xbf", 16);
constexpr std::string_view kMobAttributeListLabel(
    "\xa0\x1c\x00\x04\xac\x96\x9f\x50\x60\x95\x81\x83\x47\xb1\x11\xd4", 16);

constexpr uint8_t kPreface = 0x2f;
constexpr uint8_t kMaterialPackage = 0x36;
constexpr uint8_t kSourcePackage = 0x37;
constexpr uint8_t kTaggedValue = 0x3f;
constexpr uint8_t kTapeDescriptor = 0x2e;
constexpr uint8_t kImportDescriptor = 0x4a;
constexpr uint8_t kRecordingDescriptor = 0x4b;

constexpr uint16_t kInstanceIdTag = 0x3c0a;
constexpr uint16_t kPackageIdTag = 0x4401;
constexpr uint16_t kPackageNameTag = 0x4402;
constexpr uint16_t kDescriptorTag = 0x4701;
constexpr uint16_t kTaggedValueNameTag = 0x5001;
constexpr uint16_t kTaggedValueValueTag = 0x5003;

constexpr size_t kHeaderByteCountAt = 32;
constexpr size_t kIdSize = 16;
constexpr size_t kUmidSize = 32;
constexpr size_t kPrimerEntrySize = 2 + kLabelSize;
// A byte-order byte and the label of the value's type come before an indirect value.
constexpr size_t kIndirectValueStart = 1 + kLabelSize;
constexpr std::string_view kProjectTaggedValueName = "_PJ";

uint8_t Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

// Whether label starts with prefix, byte 7 aside.
bool StartsWithLabel(std::string_view label, std::string_view prefix) {
    if (label.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (i != kVersionByte && label[i] != prefix[i]) return false;
    }
    return true;
}

bool SameLabel(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithLabel(a, b);
}

bool IsPack(std::string_view key, uint8_t kind) {
    return StartsWithLabel(key, kPackPrefix) && Byte(key, kPackPrefix.size()) == kind;
}

// What comes after the header metadata: the next partition, the essence, or bytes that are no
// key at all.
bool EndsHeaderMetadata(std::string_view key) {
    return !StartsWithLabel(key, kSmptePrefix) ||
           (StartsWithLabel(key, kPackPrefix) && !IsPack(key, kPrimerPack)) ||
           StartsWithLabel(key, kEssenceElement);
}

uint64_t BigEndian64(const char* p) {
    return (static_cast<uint64_t>(BigEndian32(p)) << 32) | BigEndian32(p + 4);
}

// The first bytes of the file, read in as few reads as the header metadata needs.
class HeaderBytes {
public:
    explicit HeaderBytes(ReadableFile& file)
        : file_(file), limit_(std::min<uint64_t>(file.Length(), kMxfHeaderReadLimit)) {}

    // Whether bytes [0, end) are at hand, after one more read where they are not yet. That
    // read goes on to the end of the header metadata where it is known, else to twice what is
    // at hand: a few reads at most up to the limit.
    bool Reach(uint64_t end) {
        if (end <= bytes_.size()) return true;
        if (end > limit_) return false;
        const uint64_t wanted = metadataEnd_     ? *metadataEnd_
                                : bytes_.empty() ? kMxfHeaderFirstRead
                                                 : 2 * bytes_.size();
        const size_t start = bytes_.size();
        const auto target = static_cast<size_t>(std::clamp(wanted, end, limit_));
        bytes_.resize(target);
        const size_t got = file_.ReadAt(start, bytes_.data() + start, target - start);
        bytes_.resize(start + std::min(got, target - start));
        // A file that gives less than it said it holds is read no further.
        if (bytes_.size() < target) limit_ = bytes_.size();
        return end <= bytes_.size();
    }
    void SetMetadataEnd(uint64_t end) { metadataEnd_ = end; }
    uint64_t Limit() const { return limit_; }
    std::string_view View() const { return bytes_; }

private:
    ReadableFile& file_;
    uint64_t limit_;
    std::optional<uint64_t> metadataEnd_;
    Bytes bytes_;
};

struct Klv {
    uint64_t keyAt = 0;
    uint64_t valueAt = 0;
    uint64_t length = 0;
    uint64_t End() const { return valueAt + length; }
};

// The key and BER length at `at`, none of whose bytes lies at or past end; nullopt when they
// do, when the length is not one MXF allows (indefinite, or more than 8 bytes), or when the
// value would run past end.
std::optional<Klv> KlvAt(HeaderBytes& bytes, uint64_t at, uint64_t end) {
    if (at > end || end - at < kLabelSize + 1 || !bytes.Reach(at + kLabelSize + 1)) {
        return std::nullopt;
    }
    Klv klv{at, at + kLabelSize + 1, Byte(bytes.View(), at + kLabelSize)};
    if (klv.length & 0x80) {
        const uint64_t size = klv.length & 0x7f;
        if (size == 0 || size > 8 || size > end - klv.valueAt || !bytes.Reach(klv.valueAt + size)) {
            return std::nullopt;
        }
        klv.length = 0;
        for (uint64_t i = 0; i < size; ++i) {
            klv.length = (klv.length << 8) | Byte(bytes.View(), klv.valueAt + i);
        }
        klv.valueAt += size;
    }
    if (klv.length > end - klv.valueAt) return std::nullopt;
    return klv;
}

// The KLVs of the header metadata in file order, with every byte of them at hand: from the
// first that is not fill after the header partition pack, up to the HeaderByteCount of that
// pack where it is sane, else up to the next partition or the essence.
std::vector<Klv> HeaderMetadata(HeaderBytes& bytes) {
    std::vector<Klv> found;
    const auto partition = KlvAt(bytes, 0, bytes.Limit());
    if (!partition) return found;
    uint64_t byteCount = 0;
    if (partition->length >= kHeaderByteCountAt + 8 &&
        bytes.Reach(partition->valueAt + kHeaderByteCountAt + 8)) {
        byteCount = BigEndian64(bytes.View().data() + partition->valueAt + kHeaderByteCountAt);
    }
    uint64_t end = bytes.Limit();
    bool started = false;
    for (uint64_t at = partition->End(); at < end;) {
        const auto klv = KlvAt(bytes, at, end);
        if (!klv) break;
        const std::string_view key = bytes.View().substr(at, kLabelSize);
        if (!started && !SameLabel(key, kFillItem)) {
            // Writers differ on whether the count starts before or after the fill that aligns
            // the primer pack; counted from here, the end lies at or past the true one.
            if (byteCount > 0 && byteCount <= bytes.Limit() - at) {
                end = at + byteCount;
                bytes.SetMetadataEnd(end);
            }
            started = true;
        }
        if (klv->End() > end || EndsHeaderMetadata(key) || !bytes.Reach(klv->End())) break;
        found.push_back(*klv);
        at = klv->End();
    }
    return found;
}

// A local set of the header metadata, viewed in the bytes read.
struct LocalSet {
    uint8_t kind = 0;  // byte 14 of the key of a structural set; 0 for any other set
    std::string_view value;

    // The value of the first item of that tag; empty when there is none. An item that claims
    // more bytes than the set holds ends the set.
    std::string_view Item(uint16_t tag) const {
        for (size_t at = 0; value.size() - at >= 4;) {
            const uint16_t itemTag = BigEndian16(value.data() + at);
            const size_t length = BigEndian16(value.data() + at + 2);
            at += 4;
            if (length > value.size() - at) break;
            if (itemTag == tag) return value.substr(at, length);
            at += length;
        }
        return {};
    }
};

struct Metadata {
    std::vector<LocalSet> sets;  // in file order
    std::unordered_map<std::string_view, size_t> byInstanceId;
    std::optional<uint16_t> projectNameTag;
    std::optional<uint16_t> mobAttributeListTag;

    // The set a strong reference names; nullptr when it is not there. Where two sets claim
    // the same id, the first.
    const LocalSet* Find(std::string_view id) const {
        if (id.size() != kIdSize) return nullptr;
        auto it = byInstanceId.find(id);
        return it == byInstanceId.end() ? nullptr : &sets[it->second];
    }
    const LocalSet* First(uint8_t kind) const {
        for (const LocalSet& set : sets) {
            if (set.kind == kind) return &set;
        }
        return nullptr;
    }
};

// The tags of the two labels read here. A count past the pack's end reads the entries that are
// there; an entry size other than a tag and a label reads none.
void ReadPrimer(std::string_view value, Metadata& metadata) {
    if (value.size() < 8 || BigEndian32(value.data() + 4) != kPrimerEntrySize) return;
    const uint64_t entries =
        std::min<uint64_t>(BigEndian32(value.data()), (value.size() - 8) / kPrimerEntrySize);
    for (uint64_t i = 0; i < entries; ++i) {
        const char* entry = value.data() + 8 + i * kPrimerEntrySize;
        const std::string_view label(entry + 2, kLabelSize);
        if (SameLabel(label, kProjectNameLabel) && !metadata.projectNameTag) {
            metadata.projectNameTag = BigEndian16(entry);
        } else if (SameLabel(label, kMobAttributeListLabel) && !metadata.mobAttributeListTag) {
            metadata.mobAttributeListTag = BigEndian16(entry);
        }
    }
}

Metadata ReadMetadata(const std::vector<Klv>& klvs, std::string_view bytes) {
    Metadata metadata;
    bool primerRead = false;
    for (const Klv& klv : klvs) {
        const std::string_view key = bytes.substr(klv.keyAt, kLabelSize);
        const std::string_view value = bytes.substr(klv.valueAt, klv.length);
        if (IsPack(key, kPrimerPack) && !primerRead) {
            ReadPrimer(value, metadata);
            primerRead = true;
        } else if (StartsWithLabel(key, kLocalSet)) {
            LocalSet set{
                StartsWithLabel(key, kStructuralSet) ? Byte(key, kSetKindByte) : uint8_t{0}, value};
            const std::string_view id = set.Item(kInstanceIdTag);
            if (id.size() == kIdSize) metadata.byInstanceId.emplace(id, metadata.sets.size());
            metadata.sets.push_back(set);
        }
    }
    return metadata;
}

// The 16-byte ids of a batch of strong references: no more than the batch holds, whatever
// its count says; none where its entries are not 16 bytes.
std::vector<std::string_view> References(std::string_view batch) {
    std::vector<std::string_view> ids;
    if (batch.size() < 8 || BigEndian32(batch.data() + 4) != kIdSize) return ids;
    const uint64_t count =
        std::min<uint64_t>(BigEndian32(batch.data()), (batch.size() - 8) / kIdSize);
    for (uint64_t i = 0; i < count; ++i) ids.push_back(batch.substr(8 + i * kIdSize, kIdSize));
    return ids;
}

// The text of the "_PJ" tagged value among the mob attributes: an indirect value, UTF-16 in
// the byte order its first byte gives ('L' or 'B'); empty for any other first byte.
Bytes ProjectFromMobAttributes(const Metadata& metadata, std::string_view attributes) {
    for (std::string_view id : References(attributes)) {
        const LocalSet* attribute = metadata.Find(id);
        if (!attribute || attribute->kind != kTaggedValue) continue;
        const Bytes name = Utf16ToUtf8(attribute->Item(kTaggedValueNameTag), false);
        if (!EqualsIgnoringCase(name, kProjectTaggedValueName)) continue;
        const std::string_view value = attribute->Item(kTaggedValueValueTag);
        if (value.size() < kIndirectValueStart) return {};
        const char order = value[0];
        if (order != 'L' && order != 'B') return {};
        return Utf16ToUtf8(value.substr(kIndirectValueStart), order == 'L');
    }
    return {};
}

bool DescribesSource(uint8_t kind) {
    return kind == kTapeDescriptor || kind == kImportDescriptor || kind == kRecordingDescriptor;
}

// Whether a source package's descriptor makes it the file package: any descriptor but those of
// tapes and source files. A reference to a package or a tagged value (a package that refers to
// itself) is no descriptor at all.
bool DescribesEssence(uint8_t kind) {
    return !DescribesSource(kind) && kind != kPreface && kind != kMaterialPackage &&
           kind != kSourcePackage && kind != kTaggedValue;
}

MxfHeader Interpret(const Metadata& metadata) {
    MxfHeader header;
    const LocalSet* preface = metadata.First(kPreface);
    const LocalSet* material = metadata.First(kMaterialPackage);
    if (material) header.clipName = Utf16ToUtf8(material->Item(kPackageNameTag), false);
    if (preface && metadata.projectNameTag) {
        header.project = Utf16ToUtf8(preface->Item(*metadata.projectNameTag), false);
    }
    if (header.project.empty() && material && metadata.mobAttributeListTag) {
        header.project =
            ProjectFromMobAttributes(metadata, material->Item(*metadata.mobAttributeListTag));
    }
    // Of several sources, a tape's name comes before a source file's; the first of each.
    int sourceRank = 0;
    for (const LocalSet& package : metadata.sets) {
        if (package.kind != kSourcePackage) continue;
        const LocalSet* descriptor = metadata.Find(package.Item(kDescriptorTag));
        if (!descriptor) continue;
        if (DescribesSource(descriptor->kind)) {
            const int rank = descriptor->kind == kTapeDescriptor ? 2 : 1;
            if (rank > sourceRank) {
                sourceRank = rank;
                header.tapeName = Utf16ToUtf8(package.Item(kPackageNameTag), false);
            }
        } else if (header.fileId.empty() && DescribesEssence(descriptor->kind)) {
            const std::string_view umid = package.Item(kPackageIdTag);
            if (umid.size() == kUmidSize) header.fileId = Bytes(umid);
        }
    }
    return header;
}

void AppendUtf8(Bytes& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace

std::optional<MxfHeader> ReadMxfHeader(ReadableFile& file) {
    HeaderBytes bytes(file);
    if (!bytes.Reach(kLabelSize) || !LooksLikeMxf(bytes.View())) return std::nullopt;
    const std::vector<Klv> klvs = HeaderMetadata(bytes);
    return Interpret(ReadMetadata(klvs, bytes.View()));
}

bool LooksLikeMxf(std::string_view firstBytes) {
    return firstBytes.size() > kPackPrefix.size() && IsPack(firstBytes, kHeaderPartitionPack);
}

bool HasMxfExtension(std::string_view filename) { return EndsWithIgnoringCase(filename, ".mxf"); }

Bytes Utf16ToUtf8(std::string_view utf16, bool littleEndian) {
    auto unitAt = [&](size_t at) -> uint32_t {
        const uint32_t first = Byte(utf16, at), second = Byte(utf16, at + 1);
        return littleEndian ? first | (second << 8) : (first << 8) | second;
    };
    Bytes out;
    out.reserve(utf16.size());
    for (size_t at = 0; utf16.size() - at >= 2; at += 2) {
        uint32_t c = unitAt(at);
        if (c == 0) break;
        if (IsHighSurrogate(c) && utf16.size() - at >= 4 && IsLowSurrogate(unitAt(at + 2))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(at + 2) - 0xDC00);
            at += 2;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = kReplacementCharacter;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace mt
