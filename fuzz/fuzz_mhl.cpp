// Fuzzes the readers of hash lists and chain files; whatever they take, they must take again
// as written back, and the second writing must give the same text as the first.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ascmhl/mhl_chain.h"
#include "ascmhl/mhl_generation.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const mt::MhlGenerationRead generation = mt::ReadGenerationXml(bytes);
    MT_FUZZ_CHECK(generation.generation.has_value() == generation.error.empty());
    if (generation.generation) {
        const std::string text = mt::WriteGenerationXml(*generation.generation);
        const mt::MhlGenerationRead again = mt::ReadGenerationXml(text);
        MT_FUZZ_CHECK(again.generation.has_value());
        MT_FUZZ_CHECK(mt::WriteGenerationXml(*again.generation) == text);
    }
    const mt::MhlChainRead chain = mt::ReadChainXml(bytes);
    MT_FUZZ_CHECK(chain.chain.has_value() == chain.error.empty());
    if (chain.chain) {
        const std::string text = mt::WriteChainXml(*chain.chain);
        const mt::MhlChainRead again = mt::ReadChainXml(text);
        MT_FUZZ_CHECK(again.chain.has_value());
        MT_FUZZ_CHECK(mt::WriteChainXml(*again.chain) == text);
    }
    return 0;
}
