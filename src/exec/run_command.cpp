/*
 * Builds one command text from a program name and shell text, runs it through the interpreter and
 * folds the outcome into 16 bits. Lookup failures return before anything is spawned.
 */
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
  // Tested after the program lookup, so a program that cannot be found is reported ahead of a
  // missing interpreter.
  if (runner.interpreterPath.empty()) return kRunNoInterpreter;

  std::string command;
  if (kind != kProgramEmptyName) command = QuoteForShell(host.hostPath(programPath));
  command += ' ';
  command += tail;
  std::vector<std::string> argv = InterpreterArguments(runner, std::move(command));

  ChildResult result = host.spawn(argv);
  if (result.code < 0) return kRunNoInterpreter;  // the interpreter could not be started
  // Only the low byte is kept, so 0x1FF returns 255 and never reaches the failure codes.
  return static_cast<uint16_t>(result.code & 0xFF);
}

}  // namespace ek
