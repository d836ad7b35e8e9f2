/*
 * Finds a command interpreter once, keeps its path and options in the runner state, and starts
 * commands through it. RunThroughInterpreter calls FindInterpreter first, because
 * InterpreterArguments relies on the stored path. A failed search stores nothing, so the next
 * command searches again.
 */
#include "exec/interpreter.h"

#include "exec/runner_state.h"
#include "platform/host.h"
#include "exec/locate.h"

namespace ek {

namespace {

// The characters that end the program path of COMSPEC. "/" separates
// directories on the host, so unlike a DOS switch it does not end the path.
constexpr std::string_view kPathEnd = ";,=+\"[]|<> \t";

constexpr std::string_view kHostInterpreter = "/bin/sh";

// Takes the path by value because LocateProgram rewrites it to the program found. The runner is
// changed only on success, which leaves the next candidate a clean start.
bool Accept(Host& host, CommandRunnerState& runner, std::string path, std::string options) {
  if (LocateProgram(host, runner, path) <= 0) return false;
  runner.interpreterPath = host.hostPath(path);
  runner.interpreterOptions = std::move(options);
  return true;
}

}  // namespace

void FindInterpreter(Host& host, CommandRunnerState& runner) {
  if (!runner.interpreterPath.empty()) return;

  if (std::optional<std::string> comspec = host.getEnv("COMSPEC")) {
    std::string_view text = *comspec;
    size_t start = text.find_first_not_of(' ');
    text = start == std::string_view::npos ? std::string_view() : text.substr(start);
    size_t end = text.find_first_of(kPathEnd);
    std::string_view path = text.substr(0, end);
    std::string options;
    // "/bin/bash -e" splits into the path "/bin/bash" and the options "-e " with a blank added.
    if (end != std::string_view::npos) {
      std::string_view after = text.substr(end);
      size_t first = after.find_first_not_of(" \t");
      if (first != std::string_view::npos) {
        options = std::string(after.substr(first, kMaxInterpreterOptions)) + " ";
      }
    }
    if (!path.empty() && Accept(host, runner, std::string(path), std::move(options))) return;
  }
  // The result can be ignored, as callers see a failure by the path still being empty.
  Accept(host, runner, std::string(kHostInterpreter), std::string());
}

// Options "-e " and command "ls -l" give the path, "-e", "-c", "ls -l"; the command stays whole so
// that the interpreter does the splitting.
std::vector<std::string> InterpreterArguments(const CommandRunnerState& runner, std::string command) {
  std::vector<std::string> argv{runner.interpreterPath};
  std::string_view options = runner.interpreterOptions;
  for (;;) {
    size_t start = options.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    options.remove_prefix(start);
    size_t end = options.find_first_of(" \t");
    argv.emplace_back(options.substr(0, end));
    options = end == std::string_view::npos ? std::string_view() : options.substr(end);
  }
  argv.emplace_back("-c");
  argv.push_back(std::move(command));
  return argv;
}

int RunThroughInterpreter(Host& host, CommandRunnerState& runner, std::string_view command) {
  FindInterpreter(host, runner);
  if (runner.interpreterPath.empty()) return -1;
  return host.spawn(InterpreterArguments(runner, std::string(command))).code;
}

}  // namespace ek
