/*
 * Moves an area's two marks between its 1.MSG and memory. LoadHighWaterMark or
 * RestoreHighWaterMark fills a HighWaterMark, the run then moves only its value, and
 * KeepHighWaterMark folds that value back into the selected mark. WriteKeptHighWaterMark builds
 * the whole file anew from both marks; StoreHighWaterMark does the keeping and the writing in one
 * call.
 */
#include "msgbase/high_water_mark.h"

#include <string_view>

#include "msgbase/message_date.h"
#include "msgbase/msg_header.h"

namespace ek {

namespace {

constexpr std::string_view kMarkText =
    "NOECHO\r\nThis message is used by EK to store the high water mark\r\n\r";
// The writer cuts an older file to this fixed size, so header and text must fill it exactly: 190 +
// 66 = 256 bytes.
static_assert(kMsgHeaderSize + kMarkText.size() == kHighWaterMarkFileSize);

std::string MarkFileName(std::string_view directory) {
  std::string name(directory);
  name += "\\1.MSG";
  return name;
}

}  // namespace

std::string BuildHighWaterMarkFile(const LocalTime& now, bool opusDate, uint16_t mark1,
                                   uint16_t mark2) {
  MsgHeader header;
  SetField(header.from, "EK");
  SetField(header.to, "Nobody in particular");
  SetField(header.subject, "Re: Whatsa high water mark?");
  FormatDate(now, header.date);
  if (opusDate) {
    DosStamp stamp = PackLocalTime(now);
    header.dateWrittenDate = header.dateArrivedDate = stamp.date;
    header.dateWrittenTime = header.dateArrivedTime = stamp.time;
  }
  header.replyTo = mark1;
  header.attribute = kMsgPrivate | kMsgSent;
  header.nextReply = mark2;

  uint8_t bytes[kMsgHeaderSize];
  EncodeMsgHeader(header, bytes);
  std::string file(reinterpret_cast<const char*>(bytes), kMsgHeaderSize);
  file += kMarkText;
  return file;
}

bool LoadHighWaterMark(Host& host, std::string_view directory, int selected, HighWaterMark& hwm) {
  hwm.loaded = true;
  hwm.selected = selected == 2 ? 2 : 1;
  // Set before the file is tried, so a missing or short 1.MSG still leaves usable marks, and a
  // later move from 1 is noticed and stored.
  hwm.mark1 = hwm.mark2 = hwm.value = 1;

  std::unique_ptr<File> file = host.open(MarkFileName(directory), OpenMode::Read);
  uint8_t bytes[kMsgHeaderSize];
  if (!file || !file->readFully(bytes, sizeof bytes)) return false;
  MsgHeader header;
  DecodeMsgHeader(bytes, header);
  hwm.mark1 = header.replyTo;
  hwm.mark2 = header.nextReply;
  hwm.value = hwm.selected == 2 ? hwm.mark2 : hwm.mark1;
  return true;
}

void RestoreHighWaterMark(const KeptHighWaterMark& kept, int selected, HighWaterMark& hwm) {
  hwm.loaded = true;
  hwm.selected = selected == 2 ? 2 : 1;
  hwm.mark1 = kept.mark1;
  hwm.mark2 = kept.mark2;
  hwm.value = hwm.selected == 2 ? hwm.mark2 : hwm.mark1;
}

bool KeepHighWaterMark(HighWaterMark& hwm, KeptHighWaterMark& kept) {
  if (!hwm.loaded) return false;
  hwm.loaded = false;
  // An unmoved mark leaves kept as it was. With marks 10 and 20, mark 2 selected and value 25,
  // kept gets 10 and 25.
  if (hwm.value == (hwm.selected == 2 ? hwm.mark2 : hwm.mark1)) return false;
  if (hwm.selected == 2) {
    hwm.mark2 = hwm.value;
  } else {
    hwm.mark1 = hwm.value;
  }
  kept.mark1 = hwm.mark1;
  kept.mark2 = hwm.mark2;
  kept.unwritten = true;
  return true;
}

void StoreHighWaterMark(Host& host, Log& log, bool opusDate, std::string_view directory,
                        HighWaterMark& hwm) {
  KeptHighWaterMark kept;
  kept.directory = directory;
  if (KeepHighWaterMark(hwm, kept)) WriteKeptHighWaterMark(host, log, opusDate, kept);
}

void WriteKeptHighWaterMark(Host& host, Log& log, bool opusDate, KeptHighWaterMark& kept) {
  // Cleared before the write is tried, so it stays clear after a failure; onDisk is set only once
  // everything has succeeded.
  kept.unwritten = false;
  std::string bytes = BuildHighWaterMarkFile(host.now(), opusDate, kept.mark1, kept.mark2);

  // The old 1.MSG is overwritten in place rather than truncated first, so a
  // full disk cannot leave it empty (an empty one would re-export the area).
  std::string path = MarkFileName(kept.directory);
  std::unique_ptr<File> file = host.open(path, OpenMode::ReadWrite);
  // A file made here holds only what is written: nothing to cut.
  const bool made = !file;
  if (made) file = host.open(path, OpenMode::Create);
  if (!file) {
    LogSystemError(log, "!Unable to create 1.Msg");
    return;
  }
  // The cut comes after the write: an old file of 400 bytes gets its first 256 replaced, then
  // loses the rest.
  bool stored = file->writeAll(bytes) && (made || file->truncate(kHighWaterMarkFileSize));
  // close() stands on the left so that it runs even when the write or the cut has failed.
  stored = file->close() && stored;
  if (!stored) {
    LogSystemError(log, "!Unable to create 1.Msg");
    return;
  }
  kept.onDisk = true;
}

}  // namespace ek
