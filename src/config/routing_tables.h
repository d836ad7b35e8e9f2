// The tables read from the routing configuration file: the routing commands
// the PACK job carries out in file order, and the lists the netmail pass and
// the hostroute verb consult. Filled once while the file is read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/net_address.h"

namespace ek {

constexpr size_t kMaxRoutingDefines = 128;
constexpr size_t kMaxRouteCommands = 255;
constexpr size_t kMaxForwardEntries = 20;
constexpr size_t kMaxGateRoutes = 30;
constexpr size_t kMaxHostRouteExclusions = 128;
constexpr size_t kMaxRoutePatterns = 255;
constexpr uint32_t kNoHostRouteSizeLimit = 0xFFFFFFFFu;

// Verb types of the routing command table.
enum RouteVerb : uint8_t {
  kVerbChange = 1,
  kVerbSend = 2,
  kVerbRoute = 3,
  kVerbPoll = 4,
  kVerbAttach = 5,
  kVerbGet = 6,
  kVerbDos = 7,
  kVerbUpdate = 8,
  kVerbLeave = 9,
  kVerbUnleave = 10,
  kVerbNetmailScan = 11,
  kVerbHostroute = 12,
};

// Option bits of a routing command.
enum : uint8_t {
  kRouteNoArc = 0x02,  // do not archive
  kRouteMsg = 0x04,    // hand files over by a file-attach message
};

// Flavour codes as a routing command stores them: 'F' normal, 'C' crash,
// 'H' hold, 'D' direct, 1 express (poll only).
constexpr char kExpressFlavour = 1;

struct RouteCommand {
  uint8_t options = 0;
  char flavour = 0;
  char flavour2 = 0;          // target flavour of change, otherwise 0
  std::string fileText;       // attach, update and get: files joined by "+"
  std::vector<NodePattern> patterns;  // 1 to 255, in the order written
};

// One slot of the routing command table.
struct RouteSlot {
  RouteVerb type = kVerbHostroute;
  RouteCommand command;  // the verbs with a record
  std::string text;      // dos: the command text; netmail_scan: the directory
};

struct ForwardEntry {
  bool file = false;  // the line had the word "file"
  std::vector<NodePattern> patterns;
};

struct HostRouteExclusion {
  int16_t zone = 0;
  int16_t net = 0;
};

struct RoutingTables {
  std::vector<RouteSlot> commands;          // at most 255
  std::vector<ForwardEntry> forwardFrom;    // at most 20
  std::vector<ForwardEntry> forwardTo;      // at most 20
  std::vector<RouteCommand> gateRoutes;     // at most 30; pattern 0 the gateway
  std::vector<HostRouteExclusion> hostRouteExclusions;  // at most 128
  uint32_t hostRouteSizeLimit = kNoHostRouteSizeLimit;
};

// Whether a pattern (-99 in net or node for all) covers a node.
bool PatternCovers(const NodePattern& pattern, int16_t zone, int16_t net, int16_t node);

// When a gateroute line covers the address, the address becomes that line's
// gateway and the flavour that line's flavour; otherwise both stay.
void FindGateRoute(const RoutingTables& tables, NetAddress& address, char& flavour);

// Whether zone and net are listed by hostrouteexclude.
bool IsHostRouteExcluded(const RoutingTables& tables, int16_t zone, int16_t net);

}  // namespace ek
