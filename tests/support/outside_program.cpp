/*
 * Runs host programs through the shell and hands back what they print. ToolOutput builds one
 * quoted command line, reads stdout to its end and turns the wait status into an exit code;
 * ZipMembers splits such output into lines. FindOnPath takes no part in that run, so a test asks
 * ProgramInstalled beforehand to get a readable failure for an absent program.
 */
#include "support/outside_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <string_view>

#include "exec/shell_quote.h"

namespace ek_test {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // An empty entry in PATH means the current directory: "/bin::/usr/bin" tries "./program"
    // second.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

::testing::AssertionResult ProgramInstalled(const std::string& program, const std::string& package) {
  if (!FindOnPath(program).empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << program << "' is not on PATH: install the Debian package '"
                                       << package << "' (apt-get install " << package << ")";
}

std::string ToolOutput(const std::string& directory, const std::vector<std::string>& argv,
                       int* exitCode) {
  // exec replaces the shell, so the status from pclose is the program's own; && stops it from
  // running elsewhere when cd fails.
  std::string command = "cd " + ek::QuoteForShell(directory) + " && exec";
  for (const std::string& arg : argv) command += " " + ek::QuoteForShell(arg);
  command += " 2>/dev/null </dev/null";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (exitCode) *exitCode = -1;
    return out;
  }
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = pclose(pipe);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::vector<std::string> ZipMembers(const std::string& archive) {
  std::vector<std::string> names;
  std::string_view out;
  const std::string text = ToolOutput("/", {"unzip", "-Z1", archive});
  out = text;
  while (!out.empty()) {
    const size_t end = out.find('\n');
    // npos is also above 0, so a last line without a newline is kept: "a\n\nb" gives "a" and "b".
    if (end > 0) names.emplace_back(out.substr(0, end));
    out = end == std::string_view::npos ? std::string_view() : out.substr(end + 1);
  }
  return names;
}

}  // namespace ek_test
