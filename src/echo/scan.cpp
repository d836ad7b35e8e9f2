#include "echo/scan.h"

#include <algorithm>
#include <string>

#include "base/text_edit.h"
#include "dupes/dupe_check.h"
#include "dupes/dupe_database.h"
#include "dupes/message_key.h"
#include "echo/activate_area.h"
#include "echo/export_echo.h"
#include "echo/scanned_message.h"
#include "echo/tear_origin.h"
#include "log/log.h"
#include "msgbase/message_date.h"
#include "msgbase/message_dir.h"
#include "msgbase/msg_header.h"
#include "msgbase/origin_line.h"
#include "netmail/private_reply.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr size_t kMaxScannedFile = 16384;
constexpr size_t kMinScannedFile = kMsgHeaderSize + 2;
constexpr size_t kLeaderDots = 31;
constexpr size_t kMaxListLine = 510;

template <typename... Args>
void Console(RunState& run, const char* format, Args... args) {
  if (run.log.verbose) run.host.print(Format(format, args...));
}

// Reads up to `count` bytes; the number read.
size_t ReadUpTo(File& file, char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    long got = file.read(buffer + done, count - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// A local private reply also goes as netmail to the author of the message
// it answers; the echomail loses its Local bit first, on disk too, with
// its write back, whose record is written before the netmail is made.
void SendPrivately(RunState& run, MsgHeader& header, std::string_view text, std::string_view tag) {
  header.attribute = static_cast<uint16_t>(header.attribute & ~kMsgLocal);
  RewriteScannedHeader(run, header);
  if (SendPrivateReply(run, header, text, tag) == 0) {
    Console(run, "Finishing scan of area %.*s...", static_cast<int>(tag.size()), tag.data());
  }
}

// Exports one local message of the current area from its open file, which
// is `size` bytes long, no larger than a message may be. Only those bytes
// are asked for: no read is spent on finding the file's end.
void ScanMessage(RunState& run, std::string_view tag, size_t size) {
  EchoExportState& echo = run.echo;
  // Read into room kept from the messages before, cut to what was read:
  // the string's own NUL stands after it.
  std::string& bytes = echo.scanBuffer;
  if (bytes.size() < size) bytes.resize(size);
  const size_t got = ReadUpTo(*echo.scannedFile, bytes.data(), size);
  bytes.resize(got);
  echo.scannedFileSize = static_cast<int64_t>(got);
  if (got < kMinScannedFile) {
    Progress(run.log, " No content or unable to read\n");
    return;
  }
  MsgHeader header;
  DecodeMsgHeader(reinterpret_cast<const uint8_t*>(bytes.data()), header);
  if (header.attribute & kMsgSent) return;

  // The text up to its first NUL, in room kept for it and the lines the
  // scan adds.
  std::string& text = echo.scanText;
  text.assign(bytes.data() + kMsgHeaderSize);
  echo.scannedBytes = std::string_view(bytes.data(), got);
  echo.scannedTextLength = text.size();
  echo.scannedTextSame = text.size();
  size_t origin = FindOriginLine(text);
  echo.originAdded = origin == std::string::npos;
  if (echo.originAdded) {
    const EchoExportState::ChosenOrigin& choice = ChooseOrigin(run);
    origin = AppendTearAndOrigin(text, choice.text, choice.addressText, &echo.scannedTextSame);
  }

  if (header.attribute & kMsgLocal) {
    CheckAndAddDupe(run.dupes, run.opt.runMode == kModeScan, MakeMessageKey(header, ParseMessageDate(run.host, header.date)));
  }
  if ((header.attribute & kMsgPrivate) && run.cfg.noPrivateEchomail) {
    Progress(run.log, " Private");
  } else {
    ExportEchoMessage(run, text.data(), origin, tag, header);
  }
  // Its key is kept: no store follows that could take it back.
  ConfirmPendingDupe(run.dupes);
  if (run.cfg.netmailPrivateEchomail && (header.attribute & kMsgPrivate) &&
      (header.attribute & kMsgLocal) && header.replyTo != 0) {
    SendPrivately(run, header, text, tag);
  }
  echo.scannedBytes = {};
}

// The scan of the area just activated, as the scan drivers do it.
void ScanActiveArea(RunState& run) {
  run.areas.current.passthrough = false;  // every exported message raises the mark
  ShowScanRange(run);
  ScanArea(run, run.areas.current.tag);
}

}  // namespace

void ShowScanRange(RunState& run) {
  const CurrentArea& area = run.areas.current;
  if (area.index < 0) return;
  const uint16_t last = static_cast<uint16_t>(run.areas.table[static_cast<size_t>(area.index)].nextMessage - 1);
  const std::string& tag = area.tag;
  std::string leader(kLeaderDots - std::min(tag.size(), kLeaderDots), '.');
  Console(run, "Scanning %s %s #%04d to #%04d ", tag.c_str(), leader.c_str(),
          static_cast<int>(run.hwm.value), static_cast<int>(last));
}

void ScanArea(RunState& run, std::string_view tag) {
  CurrentArea& area = run.areas.current;
  if (area.index < 0) return;
  EchoExportState& echo = run.echo;
  HighWaterMark& hwm = run.hwm;
  const uint16_t next = run.areas.table[static_cast<size_t>(area.index)].nextMessage;
  echo.scanning = true;
  run.queue.scanningLocal = true;
  echo.originAdded = false;
  if (next <= hwm.value) {
    hwm.value = static_cast<uint16_t>(next - 1);
  } else {
    for (uint32_t m = hwm.value + 1u; m < next; ++m) {
      const uint16_t number = static_cast<uint16_t>(m);
      const std::string path = MessageFileName(run.log.pathForm, area.directory, number);
      // Opened first and measured through the open file: one lookup of the
      // path. Only a file that cannot be opened is looked up again, to
      // tell a gap in the numbers from a message that cannot be read.
      if (number != 1) echo.scannedFile = run.host.open(path, OpenMode::ReadWrite);
      const int64_t size = number == 1 ? -1 : echo.scannedFile ? echo.scannedFile->size() : run.host.fileSize(path);
      if (size >= 0) {
        Console(run, "<#%04d>\b\b\b\b\b\b\b", static_cast<int>(number));
        if (size > static_cast<int64_t>(kMaxScannedFile)) {
          Progress(run.log, " Message is too big\n");
        } else if (!echo.scannedFile) {
          ++hwm.value;
          LogSystemError(run.log, "!Error: Unable to open msg '" + path);
          ExitRun(run, 2);
        } else {
          echo.scannedPath = path;
          echo.scannedNumber = number;
          ScanMessage(run, tag, static_cast<size_t>(size));
          echo.originAdded = false;
        }
      }
      KeepScannedRewrite(run);
      echo.scannedFile.reset();
      // Every number of the range moves the mark, exported or passed over.
      hwm.value = number;
      if (echo.scanStops) ExitRun(run, 5);
    }
  }
  // Before the area's mark can be written, what its messages held is on
  // record.
  WriteScannedMessages(run);
  echo.scanning = false;
  run.queue.scanningLocal = false;
  Progress(run.log, "\n");
}

void ScanAllAreas(RunState& run) {
  for (size_t i = 0; i < run.areas.table.size(); ++i) {
    if (ActivateArea(run, "", static_cast<int>(i)) != 0) continue;
    ScanActiveArea(run);
  }
}

void ScanNonPassthroughAreas(RunState& run) {
  Progress(run.log, "Scanning non-passthrough areas...\n\n");
  for (size_t i = 0; i < run.areas.table.size(); ++i) {
    if (ActivateArea(run, "", static_cast<int>(i)) != 0) continue;
    if (run.areas.current.passthrough) continue;
    ShowScanRange(run);
    ScanArea(run, run.areas.current.tag);
  }
}

void ScanListedAreas(RunState& run, std::string_view listFile) {
  std::unique_ptr<File> file = run.host.open(listFile, OpenMode::Read);
  if (!file) return;
  std::string content;
  char chunk[4096];
  for (long got; (got = file->read(chunk, sizeof chunk)) > 0;) content.append(chunk, static_cast<size_t>(got));
  if (content.empty() && file->size() == 0) {
    file->close();
    run.host.remove(listFile);
    return;
  }
  Console(run, "Scanning areas in input file '%.*s'...\n\n", static_cast<int>(listFile.size()), listFile.data());
  size_t start = 0;
  while (start < content.size()) {
    size_t lf = content.find('\n', start);
    size_t end = lf == std::string::npos ? content.size() : lf;
    std::string line = content.substr(start, std::min(end - start, kMaxListLine));
    start = lf == std::string::npos ? content.size() : lf + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\x1A')) line.pop_back();
    TrimTrailingBlanks(line);
    size_t first = 0;
    while (first < line.size() && IsWhite(line[first])) ++first;
    line = ToUpper(std::string_view(line).substr(first));
    if (line.empty()) continue;
    if (ActivateArea(run, line, -1) != 0) {
      Console(run, "Unknown area %s, skipping.\n", line.c_str());
      continue;
    }
    ScanActiveArea(run);
  }
}

}  // namespace ek
