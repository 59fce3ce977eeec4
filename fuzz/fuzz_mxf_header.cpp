// Fuzzes the MXF header reader: the partition pack and its count, the primer pack, the local
// sets and their items, the references between them and the UTF-16 texts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/mxf_header.h"
#include "fuzz_check.h"
#include "platform/binary_stream.h"
#include "platform/text.h"

namespace {

// A file in memory that checks every read the reader makes: each starts inside the file, all
// of them together stay within the reader's limit, and there are few of them (each read past
// the first at least doubles what is at hand, or goes to the end of the header metadata).
class CheckedFile : public mt::ReadableFile {
public:
    explicit CheckedFile(const std::string& bytes) : file_(bytes), length_(bytes.size()) {}
    uint64_t Length() const override { return length_; }
    size_t ReadAt(uint64_t position, char* buffer, size_t count) override {
        ++reads_;
        total_ += count;
        MT_FUZZ_CHECK(reads_ <= 8);
        MT_FUZZ_CHECK(position < length_);
        MT_FUZZ_CHECK(total_ <= mt::kMxfHeaderReadLimit);
        return file_.ReadAt(position, buffer, count);
    }

private:
    mt::MemoryFile file_;
    uint64_t length_;
    int reads_ = 0;
    uint64_t total_ = 0;
};

void CheckText(const std::string& text) {
    MT_FUZZ_CHECK(mt::IsValidUtf8(text));
    MT_FUZZ_CHECK(text.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    CheckedFile file(bytes);
    const auto header = mt::ReadMxfHeader(file);
    MT_FUZZ_CHECK(header.has_value() == (size >= 16 && mt::LooksLikeMxf(bytes)));
    if (header) {
        CheckText(header->project);
        CheckText(header->clipName);
        CheckText(header->tapeName);
        // The id is a whole UMID taken from the file, or none.
        MT_FUZZ_CHECK(header->fileId.empty() || header->fileId.size() == 32);
        MT_FUZZ_CHECK(bytes.find(header->fileId) != std::string::npos);
    }

    for (bool littleEndian : {false, true}) {
        const std::string text = mt::Utf16ToUtf8(bytes, littleEndian);
        CheckText(text);
        // Two bytes give at most three, four bytes (a pair of surrogates) four.
        MT_FUZZ_CHECK(text.size() <= size / 2 * 3);
    }
    return 0;
}
