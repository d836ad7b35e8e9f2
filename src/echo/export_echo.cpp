#include "echo/export_echo.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "echo/circular_path.h"
#include "echo/packed_head.h"
#include "echo/packet_queue.h"
#include "echo/scanned_message.h"
#include "echo/seen_by.h"
#include "log/log.h"
#include "netmail/inbound_flag.h"
#include "outbound/open_packets.h"
#include "outbound/outbound_journal.h"
#include "outbound/pack_executor.h"
#include "run/run_end.h"
#include "run/run_state.h"
#include "run/store_message.h"

namespace ek {

namespace {

constexpr const char* kNoMemory = "!Error: Can't seem to allocate memory from far heap";

template <typename... Args>
void Console(RunState& run, const char* format, Args... args) {
  if (run.log.verbose) run.host.print(Format(format, args...));
}

// The net left out of the copies for ordinary links: the point network, or
// none when there is none.
int PointNetLeftOut(const Config& cfg) { return cfg.pointNetwork != 0 ? cfg.pointNetwork : kNoAddress; }

// Destination table index of every link of the current area, looked up
// again only when the links changed.
const std::vector<int>& LinkDestinations(RunState& run) {
  const NodeList& links = run.areas.current.links;
  const NodeList& table = run.areas.destinations;
  std::vector<int>& cached = run.echo.linkDestinations;
  bool valid = cached.size() == links.size();
  for (size_t i = 0; valid && i < links.size(); ++i) {
    int k = cached[i];
    valid = k < 0 ? false : table[static_cast<size_t>(k)].sameNode(links[i]);
  }
  if (valid) return cached;
  cached.assign(links.size(), -1);
  for (size_t i = 0; i < links.size(); ++i) {
    for (size_t k = 0; k < table.size(); ++k) {
      if (table[k].sameNode(links[i])) {
        cached[i] = static_cast<int>(k);
        break;
      }
    }
  }
  return cached;
}

void ClearMask(RunState& run) {
  std::vector<uint8_t>& mask = run.areas.destinationMask;
  mask.assign(run.areas.destinations.size(), 0);
}

// Marks link i in the destination mask (`destinations` as LinkDestinations
// gives them); false when it is not in the table.
bool MarkLink(RunState& run, const std::vector<int>& destinations, size_t i) {
  if (i >= destinations.size() || destinations[i] < 0) return false;
  run.areas.destinationMask[static_cast<size_t>(destinations[i])] = 1;
  return true;
}

// Marks the links that receive a common copy: not seen, ordinary, and on
// the point network or not as asked. True when any was marked.
bool MarkCommonGroup(RunState& run, bool pointNet) {
  ClearMask(run);
  const CurrentArea& area = run.areas.current;
  const std::vector<int>& destinations = LinkDestinations(run);
  bool any = false;
  for (size_t i = 0; i < area.links.size(); ++i) {
    uint16_t flags = area.linkFlags[i];
    if ((flags & kLinkHasSeen) || !(flags & kLinkOrdinary)) continue;
    if (((flags & kLinkPointNet) != 0) != pointNet) continue;
    any = MarkLink(run, destinations, i) || any;
  }
  return any;
}

void QueueForLink(RunState& run, size_t link, const std::string& head, std::string_view text,
                  const std::string& trailer) {
  ClearMask(run);
  if (MarkLink(run, LinkDestinations(run), link)) QueueForDestinations(run, head, text, trailer);
}

// Appends the own and add_to_seen addresses not yet in the list.
void AddSeenAdditions(const Config& cfg, std::vector<NetNode>& list) {
  for (const NetAddress& address : cfg.seenAdditions) {
    AddUnseen(list, NetNode{address.net, address.node}, kSeenByRoom);
  }
}

// The copies of the links that get SEEN-BY lines of their own; clears the
// has-seen bit of every link on the way.
void QueueSpecialCopies(RunState& run, SeenByPath& lists, const std::string& head, std::string_view text) {
  CurrentArea& area = run.areas.current;
  const Config& cfg = run.cfg;
  for (size_t i = 0; i < area.links.size(); ++i) {
    uint16_t& flags = area.linkFlags[i];
    if (flags & kLinkHasSeen) {
      flags = static_cast<uint16_t>(flags & ~kLinkHasSeen);
      continue;
    }
    const size_t index = flags >> 8;
    if (flags & kLinkZoneGate) {
      lists.seenBy.clear();
      if (index < cfg.zoneGates.size()) {
        for (const NetAddress& address : cfg.zoneGates[index]) {
          if (lists.seenBy.size() < kSeenByRoom) lists.seenBy.push_back({address.net, address.node});
        }
      }
      SortSeenBy(lists.seenBy);
      QueueForLink(run, i, head, text, FormatSeenByPath(lists, PointNetLeftOut(cfg), cfg.hideSeenBy));
      ++run.echo.forwarded;
    } else if (flags & kLinkTinySeenBy) {
      lists.seenBy.clear();
      for (const NetAddress& link : area.links) {
        if (lists.seenBy.size() < kSeenByRoom) lists.seenBy.push_back({link.net, link.node});
      }
      AddSeenAdditions(cfg, lists.seenBy);
      SortSeenBy(lists.seenBy);
      int leftOut = (flags & kLinkPointNet) ? kNoAddress : PointNetLeftOut(cfg);
      QueueForLink(run, i, head, text, FormatSeenByPath(lists, leftOut, cfg.hideSeenBy));
      ++run.echo.forwarded;
    }
  }
}

// A message that came back round to this node: counted, saved with its
// lines as read when save_dupes is set (and then logged in the CPD log),
// and marked as seen by every link so that nobody gets a copy.
void HandleCircularPathDuplicate(RunState& run, AreaEntry& entry, const SeenByPath& lists,
                                 std::string_view text, std::string_view tag, const MsgHeader& header) {
  const Config& cfg = run.cfg;
  ++entry.dupes;
  Console(run, "%.*s -=> CPD duplicate, ", static_cast<int>(tag.size()), tag.data());
  if (cfg.saveDupesDir.empty()) {
    Progress(run.log, "skipping\n");
  } else {
    Progress(run.log, "saving ");
    const std::string trailer = FormatSeenByPath(lists, kNoAddress, cfg.hideSeenBy);
    const std::string areaLine = "AREA:" + std::string(tag) + "\r";
    StoreMessage(run, header, text, trailer, cfg.saveDupesDir, run.cfg.saveDupesNextMsg, areaLine);
    WriteCpdLogEntry(run, tag, trailer);
    Progress(run.log, "\n");
  }
  CurrentArea& area = run.areas.current;
  for (uint16_t& flags : area.linkFlags) flags = static_cast<uint16_t>(flags | kLinkHasSeen);
}

// Writes the queue, packs and starts a fresh queue, for max_msgs in a run
// with PACK.
void PackForMaxMsgs(RunState& run) {
  FlushPacketQueue(run);
  CloseOpenPackets(run);
  std::vector<char>().swap(run.exportStore);
  std::vector<char>().swap(run.exportAssembly);
  // The flag file is already up while the netmail folder is processed.
  const bool raiseFlag = !run.opt.netmailPass;
  if (raiseFlag) RaiseInboundFlag(run);
  RunPackCommands(run);
  if (raiseFlag) LowerInboundFlag(run);
  try {
    run.exportStore.assign(run.cfg.bufferSize, 0);
    run.exportAssembly.assign(run.cfg.bufferSize, 0);
  } catch (const std::bad_alloc&) {
    LogMessage(run.log, kNoMemory);
    ExitRun(run, 2);
  }
  StartPacketQueue(run);
  run.echo.forwarded = 0;
}

void CheckMaxMsgs(RunState& run) {
  if (run.queue.index.empty() || run.echo.forwarded < run.cfg.maxMsgs) return;
  const bool latched = run.totals.maximumReached;
  if (!latched) Progress(run.log, "\n'MaxMsgs' reached.\n");
  if (run.opt.pack) {
    PackForMaxMsgs(run);
    if (!latched) Progress(run.log, "\nFinishing toss of current bundle.\n");
  } else if (run.echo.scanning) {
    // The scan ends with code 5 once done with this message (its private
    // reply goes too).
    run.echo.scanStops = true;
  } else {
    if (!latched) Progress(run.log, "PACK not specified; finishing toss of current bundle.\n");
    run.totals.maximumReached = true;
  }
}

}  // namespace

bool ExportEchoMessage(RunState& run, char* text, size_t originPosition, std::string_view tag,
                       MsgHeader& header) {
  CurrentArea& area = run.areas.current;
  if (area.index < 0) return true;
  AreaEntry& entry = run.areas.table[static_cast<size_t>(area.index)];
  const Config& cfg = run.cfg;
  const bool scanning = run.echo.scanning;
  if (area.linkFlags.size() < area.links.size()) area.linkFlags.resize(area.links.size(), 0);
  StartQueuedMessage(run);

  // A scanned message is passed by the mark before its copies are queued,
  // so that a scan ended by max_msgs does not send it again; a tossed one
  // once it is stored (below).
  if (scanning && !area.passthrough) ++run.hwm.value;

  // The text ends with its origin line; what follows is SEEN-BY and PATH.
  // The lists and lines live in the run for their room; they are this
  // message's up to CheckMaxMsgs, whose pack may export others.
  SeenByPath& lists = run.echo.lists;
  lists.seenBy.clear();
  lists.path.clear();
  // The text as sent and stored, measured once: it holds no NUL before
  // its end, so it ends at the cut.
  std::string_view body;
  if (char* cr = std::strchr(text + originPosition, '\r')) {
    *cr = '\0';
    body = std::string_view(text, static_cast<size_t>(cr - text));
    // Mostly the SEEN-BY lines follow the origin line at once.
    const char* seenBy = std::strncmp(cr + 1, "SEEN-BY", 7) == 0 ? cr + 1 : std::strstr(cr + 1, "SEEN-BY");
    if (seenBy) ParseSeenByPath(seenBy, lists);
  } else {
    body = std::string_view(text);
  }

  const NetAddress& self = cfg.mainAddress;
  int added = 0;
  if (CheckCircularPath(run, lists.path)) {
    HandleCircularPathDuplicate(run, entry, lists, body, tag, header);
  } else {
    added = MergeLinksIntoSeenBy(lists, cfg.seenAdditions, area.links, area.linkFlags, kLinkHasSeen,
                                 NetNode{self.net, self.node});
    entry.sent = static_cast<uint16_t>(entry.sent + added);
    run.echo.forwarded += static_cast<uint32_t>(added);
  }
  if (PathTraceWanted(run, lists.path.size())) {
    WritePathTraceEntry(run, tag, FormatSeenByPath(lists, kNoAddress, cfg.hideSeenBy));
  }

  std::string& head = run.echo.head;
  BuildPackedHead(header, self, tag, cfg.hideArea, head);

  // Common copies: the ordinary links, then those on the point network.
  std::string& trailer = run.echo.trailer;
  trailer.clear();
  bool firstGroup = MarkCommonGroup(run, false);
  if (firstGroup) {
    FormatSeenByPath(lists, PointNetLeftOut(cfg), cfg.hideSeenBy, trailer);
    QueueForDestinations(run, head, body, trailer);
  }
  std::string& fullTrailer = run.echo.fullTrailer;
  fullTrailer.clear();
  auto full = [&]() -> const std::string& {
    if (fullTrailer.empty()) FormatSeenByPath(lists, kNoAddress, cfg.hideSeenBy, fullTrailer);
    return fullTrailer;
  };
  if (cfg.pointNetwork != 0 && MarkCommonGroup(run, true)) QueueForDestinations(run, head, body, full());
  const std::string& stored = (cfg.pointNetwork == 0 && firstGroup) ? trailer : full();

  bool storedOk = true;
  if (scanning) {
    if (added != 0) RewriteScannedMessage(run, header, body, stored);
  } else if (area.passthrough) {
    Console(run, "%.*s -=> Passthrough  ", static_cast<int>(tag.size()), tag.data());
  } else {
    Console(run, "%.*s -=> ", static_cast<int>(tag.size()), tag.data());
    const Stored as = StoreOrFindMessage(run, header, body, stored, area.directory, entry.nextMessage);
    storedOk = as != Stored::kNot;
    // The mark counts the messages this run stores. One the run that ended
    // stored (found on resuming) lies below it already: activating the
    // area took the mark past every message there.
    if (as == Stored::kWritten) ++run.hwm.value;
  }

  QueueSpecialCopies(run, lists, head, body);
  if (!scanning) Progress(run.log, "\n");
  // A folder message is deleted with the confirmation of its store and
  // copies, which may come as soon as the message ends.
  if (std::optional<EchoExportState::FolderSource>& source = run.echo.folderSource) {
    if (storedOk) DeleteWhenConfirmed(run, source->path, source->size, source->header);
    source.reset();
  }
  EndQueuedMessage(run);
  CheckMaxMsgs(run);
  return storedOk;
}

}  // namespace ek
