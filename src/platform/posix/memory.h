// The machine's memory, for the picture rule: a picture may take at most a
// share of it.
#pragma once

namespace lorvex::posix {

// The physical memory in bytes; 0 when the system does not tell.
long long PhysicalMemory();

}  // namespace lorvex::posix
