// The launcher `lorvex`: starts the backend the session needs, from the
// launcher's own folder, with the same arguments. --help, --version and the
// settings are the backend's: both give the same answers.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/backend_choice.h"

int main(int argc, char** argv) {
  std::string error;
  const std::string folder = lorvex::launcher::OwnFolder(error);
  if (folder.empty()) {
    std::fprintf(stderr, "Lorvex: %s.\n", error.c_str());
    return 1;
  }
  const lorvex::launcher::BackendChoice choice = lorvex::launcher::ChooseBackend(
      [](const char* name) -> const char* { return std::getenv(name); }, folder);
  if (choice.executable.empty()) {
    std::fprintf(stderr, "Lorvex: %s.\n", choice.error.c_str());
    return 1;
  }
  std::vector<char*> arguments;
  arguments.push_back(const_cast<char*>(choice.executable.c_str()));
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  execv(choice.executable.c_str(), arguments.data());
  std::fprintf(stderr, "Lorvex: cannot start %s: %s.\n", choice.executable.c_str(),
               std::strerror(errno));
  return 1;
}
