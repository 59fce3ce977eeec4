#pragma once
// The names of the hidden temporaries a copy writes before a file gets its name: a random part
// that no other process can hold at the same time (a process id can: containers, pid
// namespaces, a machine restarted), and a shape by which the next copy into the same folder
// knows what an interrupted one left behind.

#include <string>

namespace mt {

// ".<name, cut at a character boundary>.mactarnwick-<16 random hex digits>.part", within the
// 255 bytes a name may have.
std::string TemporaryName(const std::string& name);
// Whether a name has the shape of one (also those of earlier versions, which put a process
// id and a counter where the random part is).
bool IsTemporaryName(const std::string& name);

}  // namespace mt
