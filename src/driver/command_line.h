// Finding the configuration file and reading the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/run_options.h"
#include "platform/host.h"

namespace ek {

// BBSCONFIG (a directory), EKCFG, EK (file names), in that order; the first
// that is set decides. "Ek.Cfg" when none is.
std::string ConfigFileFromEnvironment(Host& host);

// Whether the first argument begins with a routing verb, so that the whole
// command line is one routing command.
bool StartsWithRoutingVerb(std::string_view argument);

// The arguments joined into one routing command line: blanks between them,
// a line feed at the end.
std::string JoinRoutingCommand(const std::vector<std::string>& args);

enum class CommandLineAction {
  kRun,             // options read; go on with the jobs
  kUsage,           // print the usage text, end with code 0
  kVersion,         // the banner (printed at start-up) is all: end with code 0
  kRoutingCommand,  // the arguments are one routing command
  kRefuse,          // print `message`, end with `exitCode`
};

struct CommandLineResult {
  CommandLineAction action = CommandLineAction::kRun;
  std::string message;  // console text of a refusal
  int exitCode = 0;
};

// Reads the arguments (without the program name) from the last to the
// first into `opt` and the command-line settings of `cfg`.
CommandLineResult ReadCommandLine(const std::vector<std::string>& args, RunOptions& opt, Config& cfg);

}  // namespace ek
