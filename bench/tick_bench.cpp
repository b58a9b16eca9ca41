// What the core itself costs per tick and at start-up, with the recording
// fake in place of an operating system (the fake's own nearest-neighbour
// copy is included in the tick figure, so it is an upper bound).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "fake.h"
#include "window/frmMain.h"

namespace {

std::string MakeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lorvex-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void BM_Tick(benchmark::State& bench) {
  const std::string directory = MakeDirectory();
  lorvex::fake::Reset();
  lorvex::fake::state().app_path = directory;
  lorvex::fake::state().cursor = {500, 300};
  lorvex::frmMain form;
  lorvex::CreateForm(form, lorvex::frmMain::Definition());
  form.Form_Load();
  for (auto _ : bench) {
    lorvex::fake::state().calls.clear();
    form.TMC_Timer();
  }
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_Tick);

void BM_FormLoad(benchmark::State& bench) {
  const std::string directory = MakeDirectory();
  for (auto _ : bench) {
    lorvex::fake::Reset();
    lorvex::fake::state().app_path = directory;
    lorvex::frmMain form;
    lorvex::CreateForm(form, lorvex::frmMain::Definition());
    form.Form_Load();  // reads and rewrites the settings file
  }
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_FormLoad);

}  // namespace
