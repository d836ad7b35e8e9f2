#include "exec/run_command.h"

#include <string>
#include <vector>

#include "exec/runner_state.h"
#include "platform/host.h"
#include "exec/interpreter.h"
#include "exec/locate.h"
#include "exec/shell_quote.h"

namespace ek {

uint16_t RunCommand(Host& host, CommandRunnerState& runner, std::string_view program, std::string_view tail,
                    uint16_t /*method*/, uint16_t /*neededParagraphs*/) {
  std::string programPath(program);
  FindInterpreter(host, runner);
  int16_t kind = LocateProgram(host, runner, programPath);
  if (kind <= 0) return static_cast<uint16_t>(kRunNotFound | -kind);
  if (runner.interpreterPath.empty()) return kRunNoInterpreter;

  std::vector<std::string> argv{runner.interpreterPath};
  std::string_view options = runner.interpreterOptions;
  while (!options.empty()) {
    size_t start = options.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    options.remove_prefix(start);
    size_t end = options.find_first_of(" \t");
    argv.emplace_back(options.substr(0, end));
    options = end == std::string_view::npos ? std::string_view() : options.substr(end);
  }
  argv.emplace_back("-c");

  std::string command;
  if (kind != kProgramEmptyName) command = QuoteForShell(host.hostPath(programPath));
  command += ' ';
  command += tail;
  argv.push_back(std::move(command));

  ChildResult result = host.spawn(argv);
  if (result.code < 0) return kRunNoInterpreter;  // the interpreter could not be started
  return static_cast<uint16_t>(result.code & 0xFF);
}

}  // namespace ek
