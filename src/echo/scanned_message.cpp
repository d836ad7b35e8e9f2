#include "echo/scanned_message.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/text_edit.h"
#include "outbound/outbound_journal.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

// Files kept open for their writes back at most.
constexpr size_t kMaxKeptRewrites = 100;

// Room for the bytes of a write back: that of one written before, if any.
std::string TakeSpareRoom(EchoExportState& echo) {
  if (echo.spareRewriteBytes.empty()) return {};
  std::string room = std::move(echo.spareRewriteBytes.back());
  echo.spareRewriteBytes.pop_back();
  room.clear();
  return room;
}

void GiveBackRoom(EchoExportState& echo, std::string& bytes) {
  if (echo.spareRewriteBytes.size() <= kMaxKeptRewrites) echo.spareRewriteBytes.push_back(std::move(bytes));
}

// Records what the write back changes, so that a run ending before the
// message's copies are written has it undone.
void RecordBefore(RunState& run, std::string_view text) {
  const EchoExportState& echo = run.echo;
  const std::string_view before = echo.scannedBytes;
  if (before.size() < kMsgHeaderSize) return;
  const std::string_view oldText = before.substr(kMsgHeaderSize, echo.scannedTextLength);
  // The scan changed nothing in the first bytes of the text it had.
  const size_t same = std::min({echo.scannedTextSame, oldText.size(), text.size()});
  const size_t kept = same + CommonPrefixLength(oldText.substr(same), text.substr(same));
  ScannedMessageBefore record;
  record.path = echo.scannedPath;
  record.header = before.substr(0, kMsgHeaderSize);
  record.kept = static_cast<uint32_t>(kept);
  record.rest = before.substr(kMsgHeaderSize + kept);
  record.markDirectory = run.areas.current.directory;
  record.number = echo.scannedNumber;
  record.selectedMark = static_cast<uint8_t>(run.hwm.selected);
  RecordMessageBeforeWrite(run, record);
}

}  // namespace

void RewriteScannedMessage(RunState& run, const MsgHeader& header, std::string_view text,
                           std::string_view trailer) {
  File* file = run.echo.scannedFile.get();
  if (file == nullptr) return;
  const int64_t length = static_cast<int64_t>(kMsgHeaderSize + text.size() + trailer.size() + 1);
  const bool whole = run.echo.scannedFileSize > length || run.echo.originAdded ||
                     (header.attribute & kMsgLocal) != 0;
  std::string bytes = TakeSpareRoom(run.echo);
  bytes.reserve(static_cast<size_t>(length));
  int64_t at = 0;
  if (whole) {
    MsgHeader written = header;
    written.attribute = static_cast<uint16_t>(written.attribute & ~kMsgLocal);
    bytes.resize(kMsgHeaderSize);
    EncodeMsgHeader(written, reinterpret_cast<uint8_t*>(bytes.data()));
    bytes += text;
  } else {
    at = static_cast<int64_t>(kMsgHeaderSize + text.size());
  }
  bytes += trailer;
  bytes += '\0';
  RecordBefore(run, text);
  ScannedRewrite& rewrite = run.echo.rewrite.emplace();
  rewrite.at = at;
  rewrite.bytes = std::move(bytes);
  if (run.echo.scannedFileSize > length) rewrite.cutTo = length;
  run.echo.scannedFileSize = length;
}

void RewriteScannedHeader(RunState& run, const MsgHeader& header) {
  EchoExportState& echo = run.echo;
  if (!echo.scannedFile) return;
  std::string bytes(kMsgHeaderSize, '\0');
  EncodeMsgHeader(header, reinterpret_cast<uint8_t*>(bytes.data()));
  if (!echo.rewrite) {
    // Only the header changes: the text stays as it is.
    RecordBefore(run, echo.scannedBytes.substr(kMsgHeaderSize, echo.scannedTextLength));
    ScannedRewrite& rewrite = echo.rewrite.emplace();
    rewrite.bytes = std::move(bytes);
    return;
  }
  ScannedRewrite& rewrite = *echo.rewrite;
  if (rewrite.at > static_cast<int64_t>(kMsgHeaderSize)) {
    // The write back began after the text: it begins with the header now,
    // the text between as it was read.
    const size_t at = static_cast<size_t>(rewrite.at);
    bytes += echo.scannedBytes.substr(kMsgHeaderSize, at - kMsgHeaderSize);
    rewrite.bytes = bytes + rewrite.bytes;
    rewrite.at = 0;
  } else if (rewrite.at == 0 && rewrite.bytes.size() >= kMsgHeaderSize) {
    rewrite.bytes.replace(0, kMsgHeaderSize, bytes);
  }
}

void KeepScannedRewrite(RunState& run) {
  EchoExportState& echo = run.echo;
  if (!echo.rewrite) return;
  echo.rewrite->file = std::move(echo.scannedFile);
  echo.rewrites.push_back(std::move(*echo.rewrite));
  echo.rewrite.reset();
  if (echo.rewrites.size() >= kMaxKeptRewrites) WriteScannedMessages(run);
}

void WriteScannedMessages(RunState& run) {
  EchoExportState& echo = run.echo;
  if (echo.rewrites.empty() && !echo.rewrite) return;
  if (!WriteMessageRecords(run)) DiskFullExit(run);
  auto write = [&](File* file, const ScannedRewrite& rewrite) {
    bool ok = file && file->writeAt(rewrite.at, rewrite.bytes);
    if (ok && rewrite.cutTo >= 0) ok = file->truncate(rewrite.cutTo);
    if (!ok) DiskFullExit(run);
  };
  for (ScannedRewrite& rewrite : echo.rewrites) {
    write(rewrite.file.get(), rewrite);
    if (!rewrite.file->close()) DiskFullExit(run);
    GiveBackRoom(echo, rewrite.bytes);
  }
  echo.rewrites.clear();
  // The message in hand, whose file the scan still has open.
  if (echo.rewrite) {
    write(echo.scannedFile.get(), *echo.rewrite);
    GiveBackRoom(echo, echo.rewrite->bytes);
  }
  echo.rewrite.reset();
}

}  // namespace ek
