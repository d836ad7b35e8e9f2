#include "netmail/reply_link.h"

#include <algorithm>
#include <memory>

#include "base/format.h"
#include "base/little_endian.h"
#include "base/path_text.h"
#include "base/tag_crc.h"
#include "base/text_edit.h"
#include "config/areas_line.h"
#include "config/config_line_reader.h"
#include "msgbase/msg_header.h"
#include "platform/host.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

// Characters of an areas-file line or a -f line that LINK looks at.
constexpr size_t kMaxLinkLineLength = 510;

constexpr size_t kSubjectOffset = 72;
constexpr size_t kSubjectSize = 72;
constexpr size_t kLinksOffset = 184;  // replyTo, attribute, nextReply

// The number of a message file name "<digits>.MSG"; 0 for any other name,
// so that the file written back is the one that was read.
uint16_t MessageNumberOf(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 5) return 0;
  unsigned value = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (!IsDigit(name[i])) return 0;
    value = value * 10 + static_cast<unsigned>(name[i] - '0');
  }
  return value > 0xFFFF ? 0 : static_cast<uint16_t>(value);
}

// Reads the header words and the subject hash of one message file.
bool ReadThreadRecord(Host& host, const std::string& name, ThreadRecord& record) {
  std::unique_ptr<File> file = host.open(name, OpenMode::Read);
  if (!file) return false;
  uint8_t header[kMsgHeaderSize];
  size_t got = 0;
  while (got < kMsgHeaderSize) {
    long n = file->read(header + got, kMsgHeaderSize - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  record.replyTo = Get16(header, kLinksOffset);
  record.attribute = Get16(header, kLinksOffset + 2);
  record.nextReply = Get16(header, kLinksOffset + 4);
  record.subjectHash =
      SubjectHash(std::string_view(reinterpret_cast<const char*>(header) + kSubjectOffset, kSubjectSize));
  record.state = kThreadRead;
  return true;
}

// Sets a link word; a different value marks the record changed.
void SetLink(ThreadRecord& record, uint16_t ThreadRecord::*field, uint16_t value) {
  if (record.*field == value) return;
  record.*field = value;
  record.state = kThreadChanged;
}

// The path and tag words of an areas-file line; false for a line LINK
// passes over (comment, passthrough or no tag).
bool AreaPathAndTag(std::string_view line, std::string& path, std::string& tag) {
  line = line.substr(0, kMaxLinkLineLength);
  size_t pos = 0;
  while (pos < line.size() && IsWhite(line[pos])) ++pos;
  if (pos == line.size()) return false;
  char first = line[pos];
  if (first == '#' || first == '%' || first == ';' || first == '*') return false;
  auto word = [&](std::string& out) {
    while (pos < line.size() && IsWhite(line[pos])) ++pos;
    size_t start = pos;
    while (pos < line.size() && !IsWhite(line[pos])) ++pos;
    out.assign(line.substr(start, pos - start));
  };
  word(path);
  word(tag);
  return !tag.empty();
}

bool ReadLinkAreaLine(RunState& run, size_t index, std::string& path, std::string& tag) {
  std::string line;
  if (!run.areas.file) return false;
  if (!ReadAreaLineAt(*run.areas.file, run.areas.table[index].position, line)) return false;
  return AreaPathAndTag(line, path, tag);
}

// Enters a directory, with its drive when the path names one. The drive is
// left as it was when the directory cannot be entered.
bool EnterDirectory(Host& host, std::string_view path) {
  char drive = host.currentDrive();
  bool hasDrive = path.size() >= 2 && path[1] == ':' &&
                  ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (hasDrive && !host.setCurrentDrive(path[0])) return false;
  if (host.changeDirectory(path)) return true;
  if (hasDrive) host.setCurrentDrive(drive);
  return false;
}

}  // namespace

uint16_t SubjectHash(std::string_view subject) {
  subject = subject.substr(0, subject.find('\0'));
  size_t pos = 0;
  while (pos < subject.size() && subject[pos] == ' ') ++pos;
  if (subject.size() - pos >= 4 && EqualsNoCase(subject.substr(pos, 4), "re: ")) {
    pos += 4;
    while (pos < subject.size() && subject[pos] == ' ') ++pos;
  }
  return TagCrc16(subject.substr(pos));
}

// Every message of the directory is taken (message numbers are 16 bits, so
// the list stays bounded): a chain cut at an arbitrary count would leave
// replies unlinked in the order the directory happens to list them.
void CollectThreadRecords(Host& host, ThreadRecordList& records) {
  records.clear();
  for (const DirEntry& entry : host.list("*.MSG")) {
    uint16_t number = MessageNumberOf(entry.name);
    if (number < 2) continue;  // 1.MSG holds the high water mark
    ThreadRecord record;
    record.number = number;
    record.fileName = entry.name;
    if (ReadThreadRecord(host, entry.name, record)) records.push_back(std::move(record));
  }
  std::stable_sort(records.begin(), records.end(), [](const ThreadRecord& a, const ThreadRecord& b) {
    if (a.subjectHash != b.subjectHash) return a.subjectHash < b.subjectHash;
    return a.number < b.number;
  });
}

void LinkThreadRecords(ThreadRecordList& records) {
  if (records.empty()) return;
  SetLink(records.front(), &ThreadRecord::replyTo, 0);
  for (size_t i = 1; i < records.size(); ++i) {
    ThreadRecord& earlier = records[i - 1];
    ThreadRecord& record = records[i];
    if (record.subjectHash == earlier.subjectHash) {
      SetLink(earlier, &ThreadRecord::nextReply, record.number);
      SetLink(record, &ThreadRecord::replyTo, earlier.number);
    } else {
      SetLink(record, &ThreadRecord::replyTo, 0);
      SetLink(earlier, &ThreadRecord::nextReply, 0);
    }
  }
  SetLink(records.back(), &ThreadRecord::nextReply, 0);
}

void WriteThreadLinks(Host& host, const ThreadRecordList& records) {
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->state != kThreadChanged) continue;
    std::unique_ptr<File> file = host.open(it->fileName, OpenMode::ReadWrite);
    if (!file) continue;
    uint8_t words[6];
    Put16(words, 0, it->replyTo);
    Put16(words, 2, it->attribute);
    Put16(words, 4, it->nextReply);
    // A file cut short since it was read is not lengthened.
    if (file->size() < static_cast<int64_t>(kMsgHeaderSize) || !file->seek(kLinksOffset)) continue;
    file->write(words, sizeof words);
    file->close();
  }
}

int RelinkDirectory(RunState& run, std::string_view directory, std::string_view tag,
                    ThreadRecordList& records) {
  Host& host = run.host;
  const char drive = host.currentDrive();
  const std::string noted = host.currentDirectory();
  if (!EnterDirectory(host, directory)) {
    host.print(Format("Can't seem to change directories to '%.*s'\n",
                      static_cast<int>(directory.size()), directory.data()));
    return 0;
  }
  host.print(Format("Relinking %.*s... ", static_cast<int>(tag.size()), tag.data()));
  CollectThreadRecords(host, records);
  LinkThreadRecords(records);
  host.print("Writing...");
  WriteThreadLinks(host, records);
  if (host.setCurrentDrive(drive) && host.changeDirectory(noted)) {
    host.print("\n");
    return 1;
  }
  host.print(Format("Can't seem to change directories back to '%s'\n", noted.c_str()));
  return 0;
}

void LinkAreaByTag(RunState& run, std::string_view tag) {
  const std::string wanted = ToUpper(tag);
  ThreadRecordList records;
  std::string path;
  std::string areaTag;
  for (size_t i = 1; i < run.areas.table.size(); ++i) {
    if (!ReadLinkAreaLine(run, i, path, areaTag) || !EqualsNoCase(areaTag, wanted)) continue;
    RelinkDirectory(run, path, areaTag, records);
    return;
  }
  if (run.opt.debugLevel != 0) {
    run.host.print(Format("Unable to find area %s for link.\r\n", wanted.c_str()));
  }
}

void LinkAllAreas(RunState& run) {
  const bool onlyTossed = (run.opt.runMode & kModeTossScan) != 0;
  ThreadRecordList records;
  std::string path;
  std::string tag;
  for (size_t i = 1; i < run.areas.table.size(); ++i) {
    if (onlyTossed && !run.areas.table[i].listedInTossLog) continue;
    if (!ReadLinkAreaLine(run, i, path, tag)) continue;
    TrimPath(path);
    RelinkDirectory(run, ShownPath(run.log.pathForm, path), tag, records);
  }
}

void LinkListedAreas(RunState& run) {
  const std::string name = run.opt.tossLogFile.value_or("");
  std::unique_ptr<File> file = run.host.open(name, OpenMode::Read);
  if (!file) {
    run.host.print(Format("Can't find the input file '%s'.\n", name.c_str()));
    ExitRun(run, 2);
  }
  run.host.print(Format("Taking input from '%s'...\n", name.c_str()));
  ConfigLineReader reader(std::move(file), kMaxLinkLineLength);
  std::string line;
  while (reader.next(line)) {
    size_t start = 0;
    while (start < line.size() && IsWhite(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !IsWhite(line[end])) ++end;
    if (end > start) LinkAreaByTag(run, std::string_view(line).substr(start, end - start));
  }
  reader.close();
}

}  // namespace ek
