// The parser of one routing command line, shared by the routing
// configuration file and a routing command given on the command line.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/routing_tables.h"
#include "config/run_options.h"
#include "platform/host.h"

namespace ek {

// What the verb in front of the arguments asks of ParseRouteArguments.
enum class RouteSwitch {
  kNone,    // send, route, gateroute
  kChange,  // a second flavour follows the first
  kPoll,    // "express" is its own flavour; no "all"
  kAttach,  // attach and update: a file word; no "all"
  kGet,     // a file word; no "all"
  kLeave,   // leave and unleave: patterns only
};

// The node patterns of a routing line: "all" expanded (refused under poll,
// attach and get), numbers checked against the 16-bit fields, at most 255
// patterns kept. Empty, after a console message naming the line where there
// is one, when the text holds no valid list.
std::vector<NodePattern> ParseRoutingPatterns(Host& host, const Config& cfg, std::string_view text,
                                              bool noAll, int lineNumber);

// Options, flavours, file word and node patterns after a verb; none (after a
// console message naming the line) when they do not make a command.
std::optional<RouteCommand> ParseRouteArguments(Host& host, const Config& cfg, std::string_view text,
                                                RouteSwitch verbSwitch, int lineNumber);

// Parses one command line (ending in a line feed) into the next slot of the
// command table; false when no verb or no valid command is found. A
// netmail_scan command switches off the run's own netmail folder pass.
bool ParseRouteCommand(Host& host, const Config& cfg, RunOptions& opt, RoutingTables& tables,
                       std::string_view line, int lineNumber);

}  // namespace ek
