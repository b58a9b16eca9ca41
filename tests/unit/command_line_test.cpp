// The command line: GNU's --help and --version, a usage error for anything
// else, and no arguments to start.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fixture.h"

namespace lorvex::testing {
namespace {

// One expected answer: whether the program goes on to start, its exit status, and the texts that
// its output and error must begin with.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  bool start;
  int exit_status;
  std::string output_starts;  // empty: no output
  std::string error_starts;   // empty: no error text
};

// Every usage error gives status 2. An argument after an accepted option is an extra operand, even
// a repeated --help, and an empty argument is an operand too.
const CommandLineCase kCases[] = {
    {"NoArgumentsStart", {}, true, 0, "", ""},
    {"Help", {"--help"}, false, 0, "Usage: lorvex [--help | --version]\n", ""},
    {"Version", {"--version"}, false, 0, "lorvex " LORVEX_VERSION "\n", ""},
    {"UnknownOption", {"-x"}, false, 2, "", "lorvex: unrecognized option '-x'\nUsage: lorvex"},
    {"ShortHelpIsUnknown", {"-h"}, false, 2, "", "lorvex: unrecognized option '-h'\n"},
    {"Operand", {"file.ini"}, false, 2, "", "lorvex: extra operand 'file.ini'\n"},
    {"OptionTwice", {"--help", "--help"}, false, 2, "", "lorvex: extra operand '--help'\n"},
    {"OptionThenOperand", {"--version", "x"}, false, 2, "", "lorvex: extra operand 'x'\n"},
    {"EmptyArgument", {""}, false, 2, "", "lorvex: extra operand ''\n"},
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersAsGnuProgramsDo) {
  const CommandLineCase& c = GetParam();
  const CommandLineAnswer answer = ReadCommandLine(c.arguments);
  EXPECT_EQ(answer.start, c.start);
  EXPECT_EQ(answer.exit_status, c.exit_status);
  // rfind(prefix, 0) returns 0 only when the text begins with the prefix. An empty prefix matches
  // any text, so the empty() check on the next line is what proves no output was written.
  EXPECT_EQ(answer.output.rfind(c.output_starts, 0), 0u) << answer.output;
  EXPECT_EQ(answer.output.empty(), c.output_starts.empty()) << answer.output;
  EXPECT_EQ(answer.error.rfind(c.error_starts, 0), 0u) << answer.error;
  EXPECT_EQ(answer.error.empty(), c.error_starts.empty()) << answer.error;
  // Every error text, whatever it starts with, ends with the same pointer to --help.
  if (!answer.error.empty()) {
    EXPECT_TRUE(answer.error.ends_with("Try 'lorvex --help' for more information.\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
}  // namespace lorvex::testing
