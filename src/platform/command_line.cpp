// --help and --version to standard output with status 0; anything else is a
// usage error: the usage to standard error with status 2.
#include "platform/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lorvex {
namespace {

// Shared by both answers: the help begins with it, and a usage error repeats it before the hint to
// try --help.
constexpr const char* kUsage = "Usage: lorvex [--help | --version]\n";

// The settings folder named here is chosen when compiling: the Windows path under _WIN32, the XDG
// path elsewhere.
constexpr const char* kHelp =
    "Shows the desktop around the mouse pointer, magnified, in a small window\n"
    "that stays on top; the keyboard moves the pointer one pixel at a time and\n"
    "clicks with it. Started without arguments, Lorvex opens that window.\n"
    "\n"
    "Keys, while the Lorvex window has the focus:\n"
    "  arrow keys, keypad 8 6 2 4   move the pointer one pixel (with Shift: 16)\n"
    "  Space, Alt, Ctrl             click the left, right, middle button\n"
    "  R                            pointer position and colour in the caption\n"
    "  C, P                         copy the colour (#RRGGBB), the position (x, y)\n"
    "  D                            hold the left button to drag; D or Space let go\n"
    "  M                            mark the pointer's pixel: the caption shows the\n"
    "                               offset from it and the size of the rectangle\n"
    "  W                            copy that size (W x H)\n"
    "  + and -, ] and [             zoom in and out, a larger and a smaller view\n"
    "  G                            a grid between the blocks on or off\n"
    "  S                            a snapshot of the view (with a mark: of the\n"
    "                               rectangle): a PNG in the pictures folder and\n"
    "                               on the clipboard\n"
    "  Esc                          close Lorvex\n"
    "\n"
    "Settings (IntervalTime, ZoomRate, ViewSize in section [System]; Readout=1\n"
    "starts with the readout on and is never written, Grid=1 with the grid on)\n"
    "are kept in Lorvex.ini beside the program when that file is there or the\n"
    "folder can be written, otherwise in the user's settings folder\n"
    "("
#ifdef _WIN32
    "%APPDATA%\\Lorvex"
#else
    "$XDG_CONFIG_HOME/lorvex, by default ~/.config/lorvex"
#endif
    ").\n"
    "\n"
    "Options:\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

// Printed on the line after the program name and version.
constexpr const char* kLicence =
    "Copyright (c) 2026 the Lorvex developers; free software under the MIT License.\n";

}  // namespace

// No arguments leave the defaults (start, status 0, no output); any argument at all means the
// program does not start.
CommandLineAnswer ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLineAnswer answer;
  if (arguments.empty()) return answer;
  answer.start = false;
  // Only a lone option is answered: "--help --help" or "--version x" falls through to the usage
  // error.
  if (arguments.size() == 1 && arguments[0] == "--help") {
    answer.output = std::string(kUsage) + kHelp;
  } else if (arguments.size() == 1 && arguments[0] == "--version") {
    // LORVEX_VERSION is joined to the literals beside it at compile time, so it must expand to a
    // string literal.
    answer.output = "lorvex " LORVEX_VERSION "\n" + std::string(kLicence);
  } else {
    answer.exit_status = 2;
    // Name the argument that is wrong: a second one after a good option is
    // one too many.
    const bool good_option = arguments[0] == "--help" || arguments[0] == "--version";
    // A good option here always has a second argument, since a lone one was answered above;
    // ["--help", "-x"] names '-x' as an extra operand, ["-x"] reports an unrecognized option,
    // ["foo"] an extra operand.
    const std::string& first = good_option ? arguments[1] : arguments[0];
    const std::string what = !good_option && first.starts_with("-")
                                 ? "unrecognized option '" + first + "'"
                                 : "extra operand '" + first + "'";
    answer.error =
        "lorvex: " + what + "\n" + kUsage + "Try 'lorvex --help' for more information.\n";
  }
  return answer;
}

bool StartFromCommandLine(int argc, char** argv, int& exit_status) {
  const CommandLineAnswer answer =
      ReadCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (answer.start) return true;
  // Both are written each time; one of them is always empty.
  std::fputs(answer.output.c_str(), stdout);
  std::fputs(answer.error.c_str(), stderr);
  // Output that could not be written (a closed pipe, a full disk) is a failure.
  exit_status = std::fflush(stdout) == 0 ? answer.exit_status : 1;
  return false;
}

}  // namespace lorvex
