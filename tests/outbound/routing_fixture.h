// A node for the routing verbs: drive C mapped to a scratch directory, main
// address 1:105/1 in primary zone 1, outbound C:\Out for zone 1, netmail in
// C:\Net, busy flags in C:\Flags, a status log and a pinned clock. Commands
// are parsed from routing lines as the routing file gives them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/route_command.h"
#include "log/log.h"
#include "run/run_state.h"
#include "support/console_on_exit_host.h"
#include "support/scratch_dir.h"

namespace ek {

class RoutingTest : public ::testing::Test {
 protected:
  RoutingTest() {
    host.mapDrive('C', dir.path());
    host.setNow(LocalTime{2026, 7, 7, 12, 0, 0});
    dir.makeDir("Out");
    dir.makeDir("Net");
    dir.makeDir("Flags");
    run.cfg.mainAddress = {1, 105, 1, 0};
    run.cfg.akas = {run.cfg.mainAddress};
    run.cfg.primaryZone = 1;
    run.cfg.netmailDir = "C:\\Net";
    run.cfg.flagsDir = "C:\\Flags";
    run.cfg.outbound = {OutboundArea{"C:\\Out", 1, {}}};
    run.opt.versionText = "EK [lite]  v1.31";
    OpenStatusLog(run.log, "C:\\Ek.Log");
    run.outbound.packJournal = dir.path("EKPACK.JNL");
  }

  // The command of one routing line.
  RouteCommand Command(const std::string& line) {
    RoutingTables tables;
    EXPECT_TRUE(ParseRouteCommand(host, run.cfg, run.opt, tables, line + "\n", 1)) << line;
    return tables.commands.empty() ? RouteCommand{} : tables.commands[0].command;
  }
  // Adds one routing line to the run's command table.
  void AddCommand(const std::string& line) {
    ASSERT_TRUE(ParseRouteCommand(host, run.cfg, run.opt, run.routing, line + "\n", 1)) << line;
  }

  std::string logText() const { return dir.readFile("Ek.Log"); }
  std::string names(const std::string& rel = "Out") const {
    std::string out;
    for (const std::string& n : dir.listNames(rel)) out += (out.empty() ? "" : " ") + n;
    return out;
  }
  void busy(int zone, int net, int node) const {
    char name[32];
    std::snprintf(name, sizeof name, "Flags/%04x%04x.%03x", net, node, zone);
    dir.writeFile(name, "");
  }

  // A packet: a 58-byte header filled with one letter, message bytes, the
  // end mark.
  static std::string Packet(char header, const std::string& messages) {
    return std::string(58, header) + messages + std::string("\0\0", 2);
  }

  ScratchDir dir;
  ConsoleOnExitHost host;
  RunState run{host};
};

}  // namespace ek
