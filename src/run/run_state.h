// The state of one run: the host, the configuration, the command-line
// options, the report totals, the log and the tables of the subsystems. One
// RunState is made by main() and passed by reference to every operation.
#pragma once

#include <memory>
#include <optional>
#include <optional>
#include <string>
#include <vector>

#include "config/area_table.h"
#include "config/config.h"
#include "config/config_context.h"
#include "log/log.h"
#include "config/run_options.h"
#include "run/echo_export_state.h"
#include "run/outbound_journal_state.h"
#include "run/outbound_state.h"
#include "run/packet_queue_state.h"
#include "run/report_records.h"
#include "config/routing_tables.h"
#include "run/run_totals.h"
#include "run/toss_journal.h"
#include "exec/runner_state.h"
#include "dupes/dupe_database.h"
#include "msgbase/high_water_mark.h"
#include "platform/host.h"

namespace ek {

constexpr size_t kMessageBufferSize = 17408;

struct RunState {
  explicit RunState(Host& h) : host(h) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // What the configuration readers work on.
  ConfigContext configContext() { return ConfigContext{host, log, cfg, opt}; }

  Host& host;
  Config cfg;
  RunOptions opt;
  RunTotals totals;
  Log log{host};

  std::vector<char> messageBuffer;  // 17408 bytes once allocated
  std::vector<char> exportStore;    // buffersize bytes when the run scans
  std::vector<char> exportAssembly; // buffersize bytes when the run scans
  PacketQueueState queue;           // records in exportStore
  OutboundState outbound;           // open packets, unique names, busy nodes

  AreaState areas;          // area table, destinations, current area
  // The area lines as the run report read them, by area table index.
  std::vector<std::optional<ReportAreaLine>> reportLines;
  RoutingTables routing;    // commands and tables of the routing file
  HighWaterMark hwm;        // of the current area
  KeptHighWaterMarks keptMarks;  // of the areas visited before
  EchoExportState echo;     // forwarding count, scan of the current message
  DupeDatabase dupes;       // duplicate database and current record
  TossJournal journal;      // progress of the packet in hand
  OutboundJournalState outJournal;  // progress of the outbound writes
  CommandRunnerState runner;  // located command interpreter
  // Host paths of inbound files that could be neither deleted nor moved;
  // they are not taken again in this run.
  std::vector<std::string> stuckFiles;
  // The path trace file, open from the first message that needs it to the
  // end of the run.
  std::unique_ptr<File> pathTrace;
  // The main configuration file, held open and locked while the run works on
  // the node (driver/node_lock.h).
  std::unique_ptr<File> nodeLock;
  // The automatic-reply text of do_not_disturb, once it has been read.
  std::optional<std::string> autoReplyText;
  // Set once the run has begun to end: the closing steps are not started
  // again and a break is no longer taken.
  enum class Closing { kNo, kExitRun, kDiskFull };
  Closing closing = Closing::kNo;
};

}  // namespace ek
