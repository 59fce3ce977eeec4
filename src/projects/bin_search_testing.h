#pragma once
// For tests of the bin search alone (through tests/fixtures/scoped_portable_bin_search.h):
// whether every search takes the portable path, also where the processor offers a faster one.

namespace mt::bin_search_testing {

bool PortableOnly();
void SetPortableOnly(bool portable);

}  // namespace mt::bin_search_testing
