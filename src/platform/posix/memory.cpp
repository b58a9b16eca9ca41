// The machine's memory, as the system counts its pages.
#include "platform/posix/memory.h"

#include <unistd.h>

namespace lorvex::posix {

long long PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page_size > 0 ? static_cast<long long>(pages) * page_size : 0;
}

}  // namespace lorvex::posix
