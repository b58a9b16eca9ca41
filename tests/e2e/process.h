// Starting the programs of a test: the one way every harness starts a child
// (the program under test, servers, compositors, clients, tools), and the
// look-up of a tool.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lorvex::e2e {

// Whether `tool` is an executable on PATH (or an absolute path to one).
bool OnPath(const std::string& tool);

// Sets each NAME=value and removes each bare NAME of `environment` in this
// process (a child's, between fork and exec).
void ApplyEnvironment(const std::vector<std::string>& environment);

struct SpawnOptions {
  // Changes to the environment, as ApplyEnvironment takes them.
  std::vector<std::string> environment;
  std::filesystem::path working_directory;  // empty: this process's
  // Standard output and error go to these files (emptied first, or added
  // to with `append`); an empty path keeps this process's stream.
  std::filesystem::path out = "/dev/null", err = "/dev/null";
  bool append = false;
  // A pipe's end for standard input or output instead (-1: none).
  int in_fd = -1, out_fd = -1;
  // The process group: 0 a new one the child leads, so that it goes with
  // everything it starts; > 0 that group's; -1 this process's.
  int group = 0;
  // A session of its own (setsid) instead: no terminal signal reaches it.
  bool new_session = false;
};

// Starts argv (looked up on PATH); its pid, or -1. Every other descriptor
// is closed in the child; standard input is /dev/null unless given.
int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

}  // namespace lorvex::e2e
