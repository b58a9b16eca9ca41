// The command line, shared by every backend's entry point: the program takes
// no arguments but the two every GNU program answers, --help and --version.
#pragma once

#include <string>
#include <vector>

namespace lorvex {

struct CommandLineAnswer {
  bool start = true;    // no arguments: start the program
  int exit_status = 0;  // otherwise end with this status
  std::string output;   // for standard output
  std::string error;    // for standard error
};

// `arguments` without the program's name.
CommandLineAnswer ReadCommandLine(const std::vector<std::string>& arguments);

// The Linux programs' first step: true when the program is to start; else
// the answer is written to standard output and error, and `exit_status` is
// the status to end with.
bool StartFromCommandLine(int argc, char** argv, int& exit_status);

}  // namespace lorvex
