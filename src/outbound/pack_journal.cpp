/*
 * Turns outbound change records into tab-separated lines and back, and keeps the journal file as a
 * stack of them. Beginning a change appends its line and hands out the file's length before it as
 * the mark; ending the change cuts the file back to that mark. Cutting to a lower mark drops every
 * record above it, so nested changes have to end in reverse order, or together with the outermost
 * one.
 */
#include "outbound/pack_journal.h"

#include <charconv>
#include <memory>

#include "base/format.h"
#include "log/log.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr std::string_view kPackJournalName = "EKPACK.JNL";
constexpr char kHex[] = "0123456789ABCDEF";

// The tab goes in front, so a field can follow the kind letter directly. "a%b" is written as
// "a%25b", which leaves a raw tab or line feed to mean a separator only.
void PutField(std::string& out, std::string_view text) {
  out += '\t';
  for (char c : text) {
    if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses PutField: "%25" gives 2 * 16 + 5 = 37, the percent sign. A "%" without two hex digits
// after it refuses the field, and `out` then holds just the part decoded so far.
bool GetField(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// Gives at least one part, an empty one for an empty line, so DecodeLine may look at parts[0]
// unchecked. The parts are views into `line` and live no longer than its text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

bool DecodeLine(std::string_view line, PackRecord& record) {
  const std::vector<std::string_view> parts = SplitTabs(line);
  if (parts[0].size() != 1) return false;
  record = PackRecord{};
  switch (parts[0][0]) {
    case 'A':
    case 'N': {
      if (parts.size() != 4 || !GetField(parts[1], record.from) || !GetField(parts[2], record.to)) return false;
      const std::string_view n = parts[3];
      const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), record.length);
      // The number must fill the whole field, so "12x" is refused; -1 is the lowest length
      // accepted.
      if (error != std::errc() || end != n.data() + n.size() || record.length < -1) return false;
      record.kind = parts[0][0] == 'A' ? PackRecord::Kind::Append : PackRecord::Kind::Netmail;
      return true;
    }
    case 'B':
    case 'C':
      record.kind = parts[0][0] == 'B' ? PackRecord::Kind::Bundle : PackRecord::Kind::BundleCopy;
      return parts.size() == 5 && GetField(parts[1], record.from) && GetField(parts[2], record.to) &&
             GetField(parts[3], record.work) && GetField(parts[4], record.member);
    case 'M':
      record.kind = PackRecord::Kind::Attach;
      return parts.size() == 3 && GetField(parts[1], record.from) && GetField(parts[2], record.to);
    default:
      return false;
  }
}

}  // namespace

// The kind's character value is itself the line's first letter. An append of "/o/a" onto "/o/b" at
// length 120 becomes A, /o/a, /o/b and 120 with tabs between.
std::string EncodePackRecord(const PackRecord& record) {
  std::string line(1, static_cast<char>(record.kind));
  PutField(line, record.from);
  PutField(line, record.to);
  switch (record.kind) {
    case PackRecord::Kind::Append:
    case PackRecord::Kind::Netmail: line += Format("\t%lld", static_cast<long long>(record.length)); break;
    case PackRecord::Kind::Bundle:
    case PackRecord::Kind::BundleCopy:
      PutField(line, record.work);
      PutField(line, record.member);
      break;
    case PackRecord::Kind::Attach: break;
  }
  line += '\n';
  return line;
}

std::vector<PackRecord> DecodePackJournal(std::string_view text, int* refused) {
  std::vector<PackRecord> records;
  if (refused != nullptr) *refused = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return records;  // a line cut short: its change never began
    PackRecord record;
    if (DecodeLine(text.substr(start, end - start), record)) {
      records.push_back(std::move(record));
    } else if (refused != nullptr) {
      ++*refused;
    }
    start = end + 1;
  }
}

const std::string& PackJournalPath(RunState& run) {
  std::string& path = run.outbound.packJournal;
  // Resolved once and kept, because the current directory can change during the run and the bare
  // name would then lead elsewhere.
  if (path.empty()) path = run.host.hostPath(kPackJournalName);
  return path;
}

bool BeginPackRecord(RunState& run, const PackRecord& record, int64_t& mark) {
  const std::string& path = PackJournalPath(run);
  const std::string line = EncodePackRecord(record);
  std::unique_ptr<File> file = run.host.open(path, OpenMode::Append);
  mark = file ? file->size() : -1;
  bool written = mark >= 0 && file->writeAll(line);
  // A failed close counts as a failed write, and the file is closed before EndPackRecord opens it
  // again below.
  if (file && !file->close()) written = false;
  if (written) return true;
  LogSystemError(run.log, Format("!Can't write '%s'", path.c_str()));
  // Part of the line may have reached the file; cutting it off keeps the next record from being
  // joined to it.
  if (mark >= 0) EndPackRecord(run, mark);
  return false;
}

void EndPackRecord(RunState& run, int64_t mark) {
  const std::string& path = PackJournalPath(run);
  // Mark 0 belongs to the first record, so the journal is deleted; with mark 80 the first 80 bytes
  // stay.
  if (mark <= 0) {
    run.host.remove(path);
    return;
  }
  std::unique_ptr<File> file = run.host.open(path, OpenMode::ReadWritePlain);
  if (!file || !file->truncate(mark)) LogSystemError(run.log, Format("!Can't write '%s'", path.c_str()));
}

}  // namespace ek
