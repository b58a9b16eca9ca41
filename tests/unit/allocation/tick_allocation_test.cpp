// A tick allocates nothing: the global allocator is replaced by one that
// counts, and 1,000 ticks run against the fake backend with its call
// recording off (the recording is the test's, not the program's). This file
// is its own executable, since the replacement is process-wide.
#include <atomic>
#include <cstdlib>
#include <new>

#include "form_fixture.h"
#include "platform/api.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace lorvex::testing {
namespace {

using namespace lorvex::api;

struct TickCase {
  const char* name;
  std::vector<std::int32_t> held;  // keys held in every tick
};

class TickAllocationTest : public FormTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickAllocationTest, ThousandTicksAllocateNothing) {
  form_.Form_Load();
  fake::state().cursor = POINTAPI{500, 400};
  fake::state().record_calls = false;
  form_.TMC_Timer();  // a first tick may size what later ticks reuse
  allocations = 0;
  counting = true;
  for (int tick = 0; tick < 1000; ++tick) {
    for (std::int32_t key : GetParam().held) {
      fake::state().keys[static_cast<std::size_t>(key)] |= kKeyDown;
    }
    form_.TMC_Timer();
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0) << "heap allocations in 1,000 ticks";
}

const TickCase kCases[] = {
    {"Still", {}},
    {"MovingRight", {VK_RIGHT}},
    {"MovingUpBySixteen", {VK_SHIFT, VK_UP}},
    {"ClickingLeft", {VK_SPACE}},
    {"ClickingRight", {VK_MENU}},
    {"ReadoutTurnedOnAndOffMoving", {VK_R, VK_RIGHT}},
    {"CopyingColour", {VK_C}},
    {"CopyingPosition", {VK_P}},
    {"DraggingOnAndOffMoving", {VK_D, VK_DOWN}},
};
INSTANTIATE_TEST_SUITE_P(Ticks, TickAllocationTest, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
}  // namespace lorvex::testing
