// A preloaded counter of heap allocations, for bench/peer: every malloc,
// calloc and realloc of the process is counted; SIGUSR1 writes the count so
// far to the file named by $LORVEX_ALLOC_COUNT_FILE (one line, appended).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

std::atomic<unsigned long> allocations{0};

void WriteCount(int) {
  const char* path = getenv("LORVEX_ALLOC_COUNT_FILE");
  if (path == nullptr) return;
  char text[32];
  int length = 0;
  unsigned long value = allocations.load();
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) text[length++] = digits[--count];
  text[length++] = '\n';
  const int file = open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (file < 0) return;
  ssize_t written = write(file, text, static_cast<std::size_t>(length));
  (void)written;
  close(file);
}

struct Install {
  Install() {
    struct sigaction action {};
    action.sa_handler = WriteCount;
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
  }
} install;

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
}
