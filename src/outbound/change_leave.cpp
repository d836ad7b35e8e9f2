/*
 * Carries out the route commands that change the flavour of waiting outbound files or hold them
 * back and release them. The three commands share MoveFiles, which finds the files, skips busy
 * nodes and hands each old and new path to MergeOutboundFile. The commands differ in the
 * extensions they search for, the function that makes the new name and what they print.
 */
#include "outbound/change_leave.h"

#include <functional>
#include <string>

#include "base/format.h"
#include "log/log.h"
#include "outbound/busy_nodes.h"
#include "outbound/flavour.h"
#include "outbound/merge_outbound.h"
#include "outbound/outbound_names.h"
#include "outbound/outbound_scan.h"
#include "run/run_state.h"

namespace ek {

namespace {

// For every outbound area, pattern and kind (in the order given), every
// file matching "<stem>.<kind>" that is not a busy node's goes to `target`
// of its path; `moved` hears of each before it is merged.
void MoveFiles(RunState& run, const RouteCommand& command, std::initializer_list<std::string> kinds,
               const std::function<std::string(const std::string&)>& target,
               const std::function<void(const std::string&, const std::string&, const NodePattern&)>& moved) {
  PathForm form = run.log.pathForm;
  for (const OutboundArea& area : run.cfg.outbound) {
    for (const NodePattern& pattern : command.patterns) {
      std::string directory = PatternDirectory(area, pattern);
      for (const std::string& kind : kinds) {
        for (const DirEntry& entry : run.host.list(JoinPath(form, directory, PatternStem(pattern) + "." + kind))) {
          int16_t net = 0;
          int16_t node = 0;
          // A wildcard stem can match files that are not named after a node; those are left alone.
          if (!NetNodeOfName(entry.name, net, node)) continue;
          // The name holds only net and node, so the zone has to come from the pattern. The check
          // comes before the callbacks, so a busy node's file is neither reported nor moved.
          if (IsNodeBusy(run, pattern.zone, net, node)) continue;
          std::string path = JoinPath(form, directory, entry.name);
          std::string to = target(path);
          moved(path, to, NodePattern{pattern.zone, net, node, 0});
          MergeOutboundFile(run, path, to);
        }
      }
    }
  }
}

// The letter of a flavour in a flow ("LO") or packet ("UT") extension.
char KindLetter(char flavour, bool packet) { return packet ? PacketLetter(flavour) : flavour; }

// The verb is printed before the search and the nodes follow on the same line as they are found.
// The moved callback sets the flag, so the text for nothing appears only when no file was handed
// on.
void HeldBack(RunState& run, const RouteCommand& command, const char* verb, const char* nothing,
              std::initializer_list<std::string> kinds, std::string (*rename)(std::string_view)) {
  Progress(run.log, verb);
  bool any = false;
  MoveFiles(run, command, kinds, [&](const std::string& path) { return rename(path); },
            [&](const std::string&, const std::string&, const NodePattern& node) {
              any = true;
              Progress(run.log, Format("%d:%d/%d ", node.zone, node.net, node.node));
            });
  Progress(run.log, Format("%s\n", any ? "" : nothing));
}

}  // namespace

void RunChange(RunState& run, const RouteCommand& command) {
  // Flow files are handled first, then packets, because the same flavour can have a different
  // letter in a packet extension.
  for (bool packet : {false, true}) {
    char from = KindLetter(command.flavour, packet);
    char to = KindLetter(command.flavour2, packet);
    std::string kind = Format("%c%s", from, packet ? "UT" : "LO");
    MoveFiles(run, command, {kind},
              [&](const std::string& path) {
                std::string target = path;
                // The third character from the end is the first letter of the extension: with H as
                // the new letter, 0000fffc.CLO becomes 0000fffc.HLO. This relies on the
                // three-letter kinds searched for above.
                target[target.size() - 3] = to;
                return target;
              },
              [&](const std::string& path, const std::string& target, const NodePattern&) {
                Progress(run.log, Format("CHANGE: %s -=> %s\n", path.c_str(), target.c_str()));
              });
  }
}

void RunLeave(RunState& run, const RouteCommand& command) {
  HeldBack(run, command, "LEAVE: ", "(Nothing to leave)", {"?LO", "?UT"},
           [](std::string_view path) { return LeftName(path); });
}

void RunUnleave(RunState& run, const RouteCommand& command) {
  // A held file is recognised by the N that starts its extension; the second letter is left open,
  // so NCO and NHO both match the first kind.
  HeldBack(run, command, "UNLEAVE: ", "(Nothing to unleave)", {"N?O", "N?T"},
           [](std::string_view path) { return UnleftName(path); });
}

}  // namespace ek
