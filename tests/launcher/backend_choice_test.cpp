// The launcher's choice, against a temp folder of stand-in backends and a
// made-up environment; then the built launcher itself, starting a stand-in
// with the arguments it was given.
#include "launcher/backend_choice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using lorvex::launcher::BackendChoice;
using lorvex::launcher::ChooseBackend;

// Each instance owns a new private folder under the temporary directory and removes it with all
// its contents on destruction; copying is disabled so two objects never remove the same path.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "lorvex-launcher-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }
  void Add(const std::string& name, const std::string& text, fs::perms permissions) const {
    std::ofstream(path_ / name) << text;
    // Sets the permissions exactly, so the umask at file creation has no say.
    fs::permissions(path_ / name, permissions);
  }

 private:
  fs::path path_;
};

constexpr fs::perms kRunnable = fs::perms::owner_all;
// The owner may read and write but not execute, so the file exists yet cannot run.
constexpr fs::perms kNotRunnable = fs::perms::owner_read | fs::perms::owner_write;

// Which backend files each case lays out in its folder.
enum class Present { kBoth, kX11Only, kWaylandOnly, kWaylandNotRunnable, kWaylandFolder, kNone };

struct Case {
  const char* name;
  // The whole environment the chooser sees: any name missing here reads as unset.
  std::map<std::string, std::string> environment;
  Present present;
  const char* chosen;          // the executable's name, or null when none
  const char* error_mentions;  // part of the error, when none is chosen
};

TEST(LauncherChoice, TheSessionDecidesAndLorvexBackendForces) {
  const Case cases[] = {
      {"an X11 session",
       {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}},
       Present::kBoth,
       "lorvex-x11",
       nullptr},
      {"nothing set", {}, Present::kBoth, "lorvex-x11", nullptr},
      {"a Wayland display",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       Present::kBoth,
       "lorvex-wayland",
       nullptr},
      {"a Wayland display with XWayland",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
       Present::kBoth,
       "lorvex-wayland",
       nullptr},
      {"a Wayland session type alone",
       {{"XDG_SESSION_TYPE", "wayland"}},
       Present::kBoth,
       "lorvex-wayland",
       nullptr},
      {"an empty Wayland display",
       {{"WAYLAND_DISPLAY", ""}},
       Present::kBoth,
       "lorvex-x11",
       nullptr},
      {"a Wayland session without the Wayland backend",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       Present::kX11Only,
       "lorvex-x11",
       nullptr},
      {"a Wayland backend that cannot run",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       Present::kWaylandNotRunnable,
       "lorvex-x11",
       nullptr},
      {"a folder in the Wayland backend's place",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       Present::kWaylandFolder,
       "lorvex-x11",
       nullptr},
      {"forced X11 in a Wayland session",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"LORVEX_BACKEND", "x11"}},
       Present::kBoth,
       "lorvex-x11",
       nullptr},
      {"forced Wayland in an X11 session",
       {{"DISPLAY", ":0"}, {"LORVEX_BACKEND", "wayland"}},
       Present::kBoth,
       "lorvex-wayland",
       nullptr},
      {"an empty LORVEX_BACKEND is unset",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"LORVEX_BACKEND", ""}},
       Present::kBoth,
       "lorvex-wayland",
       nullptr},
      {"forced Wayland, not installed",
       {{"LORVEX_BACKEND", "wayland"}},
       Present::kX11Only,
       nullptr,
       "lorvex-wayland"},
      {"forced X11, not installed",
       {{"LORVEX_BACKEND", "x11"}},
       Present::kWaylandOnly,
       nullptr,
       "lorvex-x11"},
      {"an unknown backend",
       {{"LORVEX_BACKEND", "Wayland"}},
       Present::kBoth,
       nullptr,
       "must be \"x11\" or \"wayland\""},
      {"an X11 session with only the Wayland backend",
       {{"DISPLAY", ":0"}},
       Present::kWaylandOnly,
       nullptr,
       "lorvex-x11"},
      {"no backend at all",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       Present::kNone,
       nullptr,
       "lorvex-x11"},
  };
  for (const Case& c : cases) {
    Folder folder;
    const Present p = c.present;
    // The X11 backend is present in every layout except kWaylandOnly and kNone.
    if (p == Present::kBoth || p == Present::kX11Only || p == Present::kWaylandNotRunnable ||
        p == Present::kWaylandFolder) {
      folder.Add("lorvex-x11", "#!/bin/sh\n", kRunnable);
    }
    if (p == Present::kBoth || p == Present::kWaylandOnly) {
      folder.Add("lorvex-wayland", "#!/bin/sh\n", kRunnable);
    }
    // An empty file without execute permission.
    if (p == Present::kWaylandNotRunnable) folder.Add("lorvex-wayland", "", kNotRunnable);
    // A directory holds the Wayland backend's name.
    if (p == Present::kWaylandFolder) fs::create_directory(folder.path() / "lorvex-wayland");
    // The lookup stands in for getenv: a missing name gives null, while a name set to "" gives an
    // empty string, which the cases expect to count as unset for both WAYLAND_DISPLAY and
    // LORVEX_BACKEND.
    const BackendChoice choice = ChooseBackend(
        [&](const char* name) -> const char* {
          const auto it = c.environment.find(name);
          return it == c.environment.end() ? nullptr : it->second.c_str();
        },
        folder.path().string());
    if (c.chosen != nullptr) {
      // A chosen backend is its full path in the folder, with no error.
      EXPECT_EQ(choice.executable, (folder.path() / c.chosen).string()) << c.name;
      EXPECT_EQ(choice.error, "") << c.name;
    } else {
      EXPECT_EQ(choice.executable, "") << c.name;
      // With nothing chosen, the executable is empty and the error holds the expected text.
      EXPECT_NE(choice.error.find(c.error_mentions), std::string::npos)
          << c.name << ": " << choice.error;
    }
  }
}

// Each way a backend can be there and still not run, and what the refusal
// says of it.
TEST(LauncherChoice, SaysWhatIsWrongWithTheBackend) {
  enum class Shape { kMissing, kNotExecutable, kFolder, kBrokenLink, kLinkLoop };
  const struct {
    Shape shape;
    const char* says;
  } cases[] = {
      {Shape::kMissing, "is not installed"},
      {Shape::kNotExecutable, "is not executable"},
      {Shape::kFolder, "is a folder"},
      {Shape::kBrokenLink, "is a broken symbolic link"},
      {Shape::kLinkLoop, "is a symbolic link that loops"},
  };
  for (const auto& c : cases) {
    Folder folder;
    const fs::path x11 = folder.path() / "lorvex-x11";
    switch (c.shape) {
      case Shape::kMissing:
        break;
      case Shape::kNotExecutable:
        folder.Add("lorvex-x11", "#!/bin/sh\n", kNotRunnable);
        break;
      case Shape::kFolder:
        fs::create_directory(x11);
        break;
      case Shape::kBrokenLink:
        // The link points at a name that is never created.
        fs::create_symlink(folder.path() / "gone", x11);
        break;
      case Shape::kLinkLoop:
        // The link points at itself, so resolving it never ends.
        fs::create_symlink(x11, x11);
        break;
    }
    // Each shape is tried both forced to x11 and with LORVEX_BACKEND empty, which counts as unset
    // and, with no display set, falls to X11 too; both ways must describe the same fault.
    for (const char* forced : {"x11", ""}) {
      const BackendChoice choice = ChooseBackend(
          [&](const char* name) -> const char* {
            return std::string_view(name) == "LORVEX_BACKEND" ? forced : nullptr;
          },
          folder.path().string());
      EXPECT_EQ(choice.executable, "") << c.says;
      // The error must name the backend's full path, not just its file name.
      EXPECT_NE(choice.error.find(x11.string()), std::string::npos) << choice.error;
      EXPECT_NE(choice.error.find(c.says), std::string::npos)
          << "LORVEX_BACKEND=" << forced << ": " << choice.error;
    }
  }
}

std::string ReadFile(const fs::path& path) {
  std::stringstream text;
  // A missing file gives an empty string.
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Runs the launcher copied into `folder` with the given environment (only
// that) and arguments; returns its exit status.
int RunLauncher(const Folder& folder, const std::vector<std::string>& environment,
                const std::vector<std::string>& arguments) {
  const fs::path launcher = folder.path() / "lorvex";
  // The launcher is run from a copy beside the backends; overwriting lets the same folder be run
  // more than once.
  fs::copy_file(LORVEX_LAUNCHER, launcher, fs::copy_options::overwrite_existing);
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, argv[0] is the copy's full path, followed by the arguments unchanged.
    std::vector<char*> argv{const_cast<char*>(launcher.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(launcher.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; _exit skips atexit handlers and stdio flushing, so the child
    // leaves the test framework's state alone.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A launcher killed by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Launcher, StartsTheChosenBackendFromItsOwnFolderWithTheSameArguments) {
  Folder folder;
  // Each stand-in writes how it was started, and ends with its own status.
  const std::string record = "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"$(dirname \"$0\")/";
  folder.Add("lorvex-x11", record + "x11.args\"\nexit 3\n", kRunnable);
  folder.Add("lorvex-wayland", record + "wayland.args\"\nexit 4\n", kRunnable);
  const std::string dir = folder.path().string();

  // The Wayland backend's own status 4 comes back through the launcher.
  EXPECT_EQ(RunLauncher(folder, {"PATH=/usr/bin:/bin", "WAYLAND_DISPLAY=wayland-0"},
                        {"--version", "two words", ""}),
            4);
  // The trailing bars come from the empty third argument.
  EXPECT_EQ(ReadFile(folder.path() / "wayland.args"),
            dir + "/lorvex-wayland|--version|two words||");

  EXPECT_EQ(RunLauncher(folder, {"PATH=/usr/bin:/bin", "DISPLAY=:0"}, {"--help"}), 3);
  EXPECT_EQ(ReadFile(folder.path() / "x11.args"), dir + "/lorvex-x11|--help|");

  // Nothing to start: the launcher says why and fails.
  fs::remove(folder.path() / "lorvex-x11");
  // With the X11 backend gone and only DISPLAY set, the launcher exits with 1.
  EXPECT_EQ(RunLauncher(folder, {"PATH=/usr/bin:/bin", "DISPLAY=:0"}, {}), 1);
}

// A launcher whose own path is too long for the kernel to give refuses and
// says why; a backend in the current folder is never a stand-in for its own.
TEST(Launcher, RefusesWhenItsOwnFolderCannotBeFound) {
  Folder current;
  // If this backend ever runs, it leaves a file named ran beside itself.
  current.Add("lorvex-x11", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n", kRunnable);
  // Nested folders, each entered by a relative name, make a path longer
  // than a single system call takes.
  int deep = open(current.path().c_str(), O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(deep, 0);
  const std::string part(200, 'd');
  // Each level adds 201 bytes until the total passes 4200, beyond the 4096-byte path limit usual
  // on Linux: a 20-byte base path needs 21 levels, reaching 4241.
  for (std::size_t length = current.path().string().size(); length < 4200;
       length += part.size() + 1) {
    // Each folder is made and opened relative to the one before, so no call is ever given the long
    // path.
    ASSERT_EQ(mkdirat(deep, part.c_str(), 0700), 0);
    const int inner = openat(deep, part.c_str(), O_DIRECTORY | O_CLOEXEC);
    // Only the innermost descriptor is kept open.
    close(deep);
    ASSERT_GE(inner, 0);
    deep = inner;
  }
  // The launcher is created and filled through the descriptor, again with no long path.
  const int launcher = openat(deep, "lorvex", O_WRONLY | O_CREAT | O_CLOEXEC, 0700);
  ASSERT_GE(launcher, 0);
  {
    std::ifstream built(LORVEX_LAUNCHER, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(built)), {});
    ASSERT_EQ(write(launcher, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  close(launcher);
  const fs::path error = current.path() / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    // The child moves into the folder that holds the other backend and sends stderr to a file; 126
    // marks a failed setup, apart from 127 for a failed exec.
    if (chdir(current.path().c_str()) != 0 || !std::freopen(error.c_str(), "w", stderr)) _exit(126);
    // The descriptor for the deepest folder is inherited across fork, so the launcher is opened by
    // a short relative name and started from its descriptor.
    const int program = openat(deep, "lorvex", O_RDONLY | O_CLOEXEC);
    char name[] = "lorvex";
    char* argv[] = {name, nullptr};
    char path[] = "PATH=/usr/bin:/bin";
    char display[] = "DISPLAY=:0";
    char* envp[] = {path, display, nullptr};
    fexecve(program, argv, envp);
    _exit(127);
  }
  // The parent's copy of the descriptor is no longer needed.
  close(deep);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadFile(error).find("cannot find its own folder"), std::string::npos)
      << ReadFile(error);
  // The check that nothing fell back to the backend in the current folder.
  EXPECT_FALSE(fs::exists(current.path() / "ran")) << "the current folder's backend ran";
  // The nested folders are beyond what remove_all can name: take them down
  // one relative step at a time.
  const int top = open(current.path().c_str(), O_DIRECTORY | O_CLOEXEC);
  // Recurses to the deepest folder first; on the way back each level unlinks the launcher, which
  // only the deepest holds, and removes its folder by relative name from its parent.
  std::function<void(int)> remove_inside = [&](int folder) {
    const int inner = openat(folder, part.c_str(), O_DIRECTORY | O_CLOEXEC);
    // The deepest level has no nested folder, so recursion stops there.
    if (inner < 0) return;
    remove_inside(inner);
    unlinkat(inner, "lorvex", 0);
    close(inner);
    unlinkat(folder, part.c_str(), AT_REMOVEDIR);
  };
  // What is left, stderr and the other backend, goes with the Folder destructor.
  remove_inside(top);
  close(top);
}

}  // namespace
