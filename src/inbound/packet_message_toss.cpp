// Filing one complete packed message: transit mail and netmail into the
// netmail directory, echomail into its area (or the bad-message or
// duplicate directory, or nowhere).
#include <cstring>

#include "dupes/dupe_check.h"
#include "echo/activate_area.h"
#include "log/log.h"
#include "run/run_state.h"
#include "echo/export_echo.h"
#include "echo/packet_queue.h"
#include "dupes/dupe_database.h"
#include "inbound/packet_message_toss.h"
#include "inbound/packet_toss_state.h"
#include "inbound/packet_tosser.h"
#include "msgbase/message_date.h"
#include "msgbase/origin_line.h"
#include "msgbase/own_addresses.h"
#include "run/store_message.h"
#include "run/toss_journal.h"
#include "outbound/netmail_packer.h"

namespace ek {

namespace {

constexpr uint16_t kTransitBits = kMsgInTransit | kMsgKillSent;                    // 0x00A0
constexpr uint16_t kCrashBits = kMsgCrash | kMsgHoldForPickup | kMsgBit10;         // 0x0602

int Signed(uint16_t value) { return static_cast<int16_t>(value); }

// Compared byte by byte: a shorter text differs at its NUL, before its end.
bool StartsWith(const char* text, std::string_view prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

bool IsHiddenAreaLine(const char* text) { return text[0] == '\x01' && StartsWith(text + 1, "AREA:"); }

// The packed string at `at` when it is complete in the buffer (`next`, the
// start of the following string, is then known); empty otherwise.
std::string_view PackedString(const char* at, const char* next) {
  if (at == nullptr || next == nullptr) return {};
  return std::string_view(at, static_cast<size_t>(next - at - 1));
}

bool HaveBadMsgs(const RunState& run) {
  return run.cfg.messageDirs.size() > 1 && !run.cfg.messageDirs[1].empty();
}

template <typename... Args>
void Console(RunState& run, const char* format, Args... args) {
  ProgressFormat(run.log, format, args...);
}

void ConsoleCount(PacketToss& toss) {
  Console(toss.run, "%s #%04lu: ", toss.name.c_str(), static_cast<unsigned long>(toss.count));
}

// False when the message could not be stored: the packet is then kept, and
// the message is not counted as arrived (it would make the run's exit code
// tell of mail that is not there).
bool Store(PacketToss& toss, const MsgHeader& header, std::string_view text,
           std::string_view directory, uint16_t& counter) {
  if (StoreMessage(toss.run, header, text, "", directory, counter, "")) return true;
  toss.storeFailed = true;
  return false;
}

void StampArrival(RunState& run, MsgHeader& header) {
  DosStamp now = CurrentStamp(run.host);
  header.dateArrivedDate = now.date;
  header.dateArrivedTime = now.time;
}

// Nothing but white space and kludge lines.
bool HasNoContent(const char* text) {
  auto skipWhite = [&] {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\v' ||
           *text == '\f') {
      ++text;
    }
  };
  skipWhite();
  while (*text == '\x01') {
    while (*text != '\0' && *text != '\r' && *text != '\n') ++text;
    skipWhite();
  }
  return *text == '\0';
}

// Mail that is not addressed to this system: routed through when its sender
// is listed by routethru and the packer takes it, else into the netmail
// directory as mail in transit.
void TossNotForUs(PacketToss& toss, PackedMessageView& message, char* text) {
  RunState& run = toss.run;
  const PackedMsgHeader& fixed = message.fixed;
  ConsoleCount(toss);
  MsgHeader header;
  if (!IsHiddenAreaLine(text) &&
      IsRouteThruNode(run, toss.origZone(), static_cast<int16_t>(fixed.origNet),
                      static_cast<int16_t>(fixed.origNode))) {
    BuildStoredHeader(run, message, header);
    NetAddress destination{toss.destZone(), static_cast<int16_t>(fixed.destNet),
                           static_cast<int16_t>(fixed.destNode), 0};
    NetAddress origin{toss.origZone(), static_cast<int16_t>(fixed.origNet),
                      static_cast<int16_t>(fixed.origNode), 0};
    // The echomail copies before it are written and confirmed first, so
    // that undoing a later batch never cuts this message off a packet.
    if (!run.exportStore.empty()) FlushPacketQueue(run);
    if (PackNetmailMessage(run, header, text, {}, destination, origin, 'F', {}, false)) {
      Console(run, "RouteThru for %d:%d/%d -=> %d:%d/%d\n", origin.zone, origin.net, origin.node,
              destination.zone, destination.net, destination.node);
      ++run.totals.routeThru;
      return;
    }
  }
  Console(run, "Addr to %d:%d/%d -=> NetMail ", toss.destZone(), Signed(fixed.destNet),
          Signed(fixed.destNode));
  BuildStoredHeader(run, message, header);
  if (run.opt.deleteUnconfiguredRouted && StartsWith(text, "AREA:")) {
    ++run.totals.notAddressedToUs;
    Progress(run.log, "(routed echomail) - deleted\n");
    return;
  }
  header.attribute |= kTransitBits;
  if (run.cfg.stripCrash) header.attribute &= static_cast<uint16_t>(~kCrashBits);
  StampArrival(run, header);
  if (Store(toss, header, text, run.cfg.netmailDir, run.cfg.netmailNextMsg)) ++run.totals.notAddressedToUs;
  Progress(run.log, "\n");
}

void TossNetmail(PacketToss& toss, PackedMessageView& message, char* text) {
  RunState& run = toss.run;
  ConsoleCount(toss);
  Console(run, "NetMail from %d:%d/%d -=> ", toss.origZone(), Signed(message.fixed.origNet),
          Signed(message.fixed.origNode));
  if (run.cfg.noContent && HasNoContent(text)) {
    ++run.totals.netmail;
    Progress(run.log, "(Empty message, skipping)\n");
    ++run.totals.emptyNetmail;
    return;
  }
  MsgHeader header;
  BuildStoredHeader(run, message, header);
  if (run.cfg.netSent) header.attribute |= kMsgSent;
  if (run.cfg.stripCrash) header.attribute &= static_cast<uint16_t>(~kCrashBits);
  StampArrival(run, header);
  if (Store(toss, header, text, run.cfg.netmailDir, run.cfg.netmailNextMsg)) ++run.totals.netmail;
  Progress(run.log, "\n");
}

// An echomail message that cannot go into its area: written whole, area line
// included, into the first bad-message directory, or dropped without one.
// False when it should have been stored there but could not be.
bool RejectEchomail(PacketToss& toss, const MsgHeader& header, const char* text) {
  RunState& run = toss.run;
  if (!HaveBadMsgs(run)) return true;
  bool stored = Store(toss, header, text, run.cfg.messageDirs[1], run.cfg.badMsgsNextMsg);
  Progress(run.log, "\n");
  return stored;
}

// Whether the copies of the message in hand were written by a run that
// ended while tossing this packet.
bool SentBefore(const RunState& run) {
  return run.journal.active && run.journal.offset < run.outJournal.below;
}

void TossEchomail(PacketToss& toss, PackedMessageView& message, char* text) {
  RunState& run = toss.run;
  char* tagStart = text + (text[0] == '\x01' ? 1 : 0) + 5;
  while (*tagStart == ' ' || *tagStart == '\t') ++tagStart;
  message.fixed.attribute &= kMsgPrivate;

  // The area line is cut at its end, which is put back whenever the whole
  // text is stored.
  char* lineEnd = tagStart + std::strcspn(tagStart, "\r\n");
  const char lineEndByte = *lineEnd;
  *lineEnd = '\0';
  char* body = lineEnd;
  if (lineEndByte != '\0') {
    body = lineEnd + 1;
    if (*body == '\n') ++body;
  }
  // The tag, NUL-ended by the cut while the console lines show it.
  const std::string_view tag(tagStart, static_cast<size_t>(lineEnd - tagStart));
  const std::string_view remembered = tag.substr(0, kMaxPacketTagLength);

  if (!toss.haveLastTag || remembered != toss.lastTag) {
    toss.lastTag = remembered;
    toss.haveLastTag = true;
    toss.lastStatus = ActivateArea(run, tag, -1);
  }

  ConsoleCount(toss);
  MsgHeader header;
  const DosStamp written = BuildStoredHeader(run, message, header);
  const char* badOrSkip = HaveBadMsgs(run) ? "Bad_Msgs " : "Skipping\r\n";
  CurrentArea& current = run.areas.current;

  if (toss.lastStatus != 0 || current.index < 0) {
    Console(run, "%s (Unknown area) -=> %s", tagStart, badOrSkip);
    *lineEnd = lineEndByte;
    if (RejectEchomail(toss, header, text)) ++run.totals.areaNotFound;
    return;
  }
  if (run.cfg.secure && !IsAreaLink(run.areas.current.links, toss.origZone(), static_cast<int16_t>(message.fixed.origNet),
                                    static_cast<int16_t>(message.fixed.origNode))) {
    Console(run, "%s (SECURITY) -=> %s", tagStart, badOrSkip);
    *lineEnd = lineEndByte;
    if (RejectEchomail(toss, header, text)) ++run.totals.security;
    return;
  }

  // The body ends at the text's NUL, the first one after the area line.
  const size_t bodyLength = static_cast<size_t>((message.end - 1) - body);
  const size_t origin = FindOriginLineInText(std::string_view(body, bodyLength));
  if (origin == std::string_view::npos) {
    ++run.totals.noOrigin;
    Console(run, "%s Missing '* Origin:' line, skipping\n", tagStart);
    return;
  }

  AreaEntry& area = run.areas.table[static_cast<size_t>(current.index)];
  const DupeKey key = MakeMessageKey(header, written);
  const std::string_view stored(body, bodyLength);
  const bool exportsCopies = run.opt.runMode == kModeTossScan &&
                             !((header.attribute & kMsgPrivate) && run.cfg.noPrivateEchomail);
  if (CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, key) == DupeAnswer::Duplicate) {
    // The key may be this message's own, added by the run that ended and
    // saved before it stopped.
    const bool own = TakeEndedRunKey(run, key);
    if (exportsCopies && SentBefore(run)) {
      // Stored or forwarded by the run that ended, which sent its copies.
      Console(run, "%s -=> stored and sent before\n", tagStart);
      return;
    }
    if (!own) {
      ++area.dupes;
      Console(run, "%s -=> Duplicate message, ", tagStart);
      if (run.cfg.saveDupesDir.empty()) {
        Progress(run.log, "skipping\n");
        return;
      }
      Progress(run.log, "saving ");
      *lineEnd = lineEndByte;
      Store(toss, header, text, run.cfg.saveDupesDir, run.cfg.saveDupesNextMsg);
      Progress(run.log, "\n");
      return;
    }
    // Tossed as the run that ended tossed it: settled where it was stored,
    // its undone copies made again. Its key is on record already, and no
    // key is pending for it.
    ConfirmPendingDupe(run.dupes);
  }

  if (run.opt.runMode == kModeTossScan) {
    if (exportsCopies) {
      // Copies the run that ended wrote are not made again.
      run.queue.suppressed = SentBefore(run);
      const bool storedOk = ExportEchoMessage(run, body, origin, tag, header);
      run.queue.suppressed = false;
      // A passthrough message is handled without a store.
      JournalForwarded(run);
      if (storedOk) {
        ++area.tossed;
      } else {
        toss.storeFailed = true;
      }
      return;
    }
    Console(run, "PRIVATE %s -=> skipping\n", tagStart);
    if (current.passthrough) {
      JournalForwarded(run);
      ++area.tossed;
      return;
    }
  }
  Console(run, "%s -=> ", tagStart);
  if (Store(toss, header, stored, current.directory, area.nextMessage)) {
    ++area.tossed;
  }
  Progress(run.log, "\n");
}

}  // namespace

void TossPackedMessage(PacketToss& toss, PackedMessageView& message, char* text) {
  ++toss.count;
  const PackedMsgHeader& fixed = message.fixed;
  if (toss.notForUs || !IsOurAddress(toss.run.cfg, toss.destZone(), static_cast<int16_t>(fixed.destNet),
                                     static_cast<int16_t>(fixed.destNode))) {
    TossNotForUs(toss, message, text);
  } else if (StartsWith(text, "AREA:") || IsHiddenAreaLine(text)) {
    TossEchomail(toss, message, text);
  } else {
    TossNetmail(toss, message, text);
  }
}

DosStamp BuildStoredHeader(RunState& run, const PackedMessageView& message, MsgHeader& header) {
  header = MsgHeader{};
  SetField(header.date, PackedString(message.date, message.to));
  SetField(header.to, PackedString(message.to, message.from));
  SetField(header.from, PackedString(message.from, message.subject));
  SetField(header.subject, PackedString(message.subject, message.text));
  const PackedMsgHeader& fixed = message.fixed;
  header.destNode = fixed.destNode;
  header.origNode = fixed.origNode;
  header.cost = fixed.cost;
  header.origNet = fixed.origNet;
  header.destNet = fixed.destNet;
  header.attribute = fixed.attribute;
  const DosStamp written = ParseMessageDate(run.host, header.date);
  if (run.cfg.opusDate) {
    header.dateWrittenDate = written.date;
    header.dateWrittenTime = written.time;
    StampArrival(run, header);
  }
  return written;
}

bool IsRouteThruNode(const RunState& run, int16_t zone, int16_t net, int16_t node) {
  for (const NetAddress& entry : run.cfg.routeThru) {
    if (entry.zone == kNoAddress) break;
    if (entry.zone == zone && entry.net == net && entry.node == node) return true;
  }
  return false;
}

}  // namespace ek
