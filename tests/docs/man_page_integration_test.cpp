// The manual page: it renders without a warning, it documents every option that
// --help names, and `cmake --install` puts it, gzipped (and the menu entry that starts
// the program with --find), where man and the desktop look for them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace dialwise::testing {
namespace {

const std::string kManPage = DIALWISE_SOURCE_DIR "/docs/dialwise.1";

struct Ran {
  int status = -1;
  std::string output;
};

// A shell command's exit status and its standard output.
Ran run_command(const std::string& command) {
  Ran ran;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    ran.output.append(buffer, got);
  const int status = pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// The page as man shows it, in plain ASCII, with its warnings (stderr) kept apart.
struct Rendered {
  Ran ran;
  std::string warnings;
};
Rendered render(const std::string& page) {
  TempDir dir;
  const std::string warnings = dir.path() + "/warnings";
  Rendered rendered;
  rendered.ran =
      run_command("MANWIDTH=80 man --warnings -E ascii -l '" + page + "' 2>'" + warnings + "'");
  rendered.warnings = read_file(warnings);
  return rendered;
}

TEST(ManPage, RendersWithoutWarnings) {
  const Rendered rendered = render(kManPage);
  EXPECT_EQ(rendered.ran.status, 0);
  EXPECT_EQ(rendered.warnings, "");
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                              "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"}) {
    EXPECT_NE(rendered.ran.output.find("\n" + std::string(section) + "\n"), std::string::npos)
        << section;
  }
}

TEST(ManPage, DocumentsEveryOptionThatHelpNames) {
  const Ran help = run_command("env -u DISPLAY '" DIALWISE_EXE "' --help");
  ASSERT_EQ(help.status, 0);
  // Options stand after a space or a bracket: "[-port##]", "--list-ports".
  const std::regex option(R"((?:^|[\s\[|])(--?[a-z][a-z-]*))");
  std::set<std::string> options;
  for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end;
       ++it) {
    options.insert((*it)[1]);
  }
  ASSERT_GE(options.size(), 7u) << help.output;
  const std::string page = render(kManPage).ran.output;
  for (const std::string& name : options) {
    EXPECT_NE(page.find(name), std::string::npos) << name << " is not in the manual page";
  }
  for (const char* variable : {"COMn", "DIALWISE_PORTS", "DIALWISE_SYSROOT"}) {
    EXPECT_NE(page.find(variable), std::string::npos) << variable;
  }
}

TEST(ManPage, InstallPutsItAndTheMenuEntryThatFindsTheMeter) {
  TempDir prefix;
  const Ran installed =
      run_command("cmake --install '" DIALWISE_BUILD_DIR "' --prefix '" + prefix.path() + "' 2>&1");
  ASSERT_EQ(installed.status, 0) << installed.output;
  // Installed compressed, as Debian installs manual pages: the same text inside.
  const std::string page = prefix.path() + "/share/man/man1/dialwise.1.gz";
  const Ran unpacked = run_command("gzip -dc '" + page + "'");
  EXPECT_EQ(unpacked.status, 0);
  EXPECT_EQ(unpacked.output, read_file(kManPage));
  const Rendered rendered = render(page);
  EXPECT_EQ(rendered.ran.status, 0);
  EXPECT_EQ(rendered.warnings, "");

  const std::string entry = read_file(prefix.path() + "/share/applications/dialwise.desktop");
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(entry, exec, std::regex(R"(\nExec=([^\n]*)\n)"))) << entry;
  EXPECT_EQ(exec[1], "dialwise --find");
  // The command the entry runs is the installed program.
  const Ran version = run_command("env -u DISPLAY '" + prefix.path() + "/bin/dialwise' --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "dialwise 25.10.22.5\n");
}

}  // namespace
}  // namespace dialwise::testing
