#include "outbound/merge_outbound.h"

#include <memory>
#include <string>
#include <vector>

#include "run/run_end.h"
#include "log/log.h"
#include "msgbase/packet_header.h"
#include "base/ascii.h"
#include "base/format.h"
#include "outbound/pack_journal.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr size_t kMergeBlock = 4096;

// Flow files and held-back flow files end in "O", packets in "T".
bool IsFlowName(std::string_view path) {
  return !path.empty() && (path.back() == 'O' || path.back() == 'o');
}

[[noreturn]] void CannotOpen(RunState& run) {
  LogSystemError(run.log, "!Can't open .OUT file");
  ExitRun(run, 2);
}

// Opens the target for writing without truncating it, creating it when it
// is missing.
std::unique_ptr<File> OpenTarget(Host& host, std::string_view target) {
  if (std::unique_ptr<File> file = host.open(target, OpenMode::ReadWrite)) return file;
  if (std::unique_ptr<File> file = host.open(target, OpenMode::CreateNew)) return file;
  return host.open(target, OpenMode::ReadWrite);
}

// Appends the rest of `source` to `target` at its end, in blocks. With
// `hold`, the first two bytes are not written but kept in `held` (they are
// to go over the target's end mark once the rest is safely written). False
// on a read error or a block written short.
bool CopyRest(File& source, File& target, bool hold, std::string& held) {
  std::vector<char> block(kMergeBlock);
  for (;;) {
    const long got = source.read(block.data(), block.size());
    if (got == 0) return true;
    if (got < 0) return false;
    size_t skip = 0;
    while (hold && held.size() < 2 && skip < static_cast<size_t>(got)) held += block[skip++];
    const size_t rest = static_cast<size_t>(got) - skip;
    if (rest != 0 && target.write(block.data() + skip, rest) != static_cast<long>(rest)) {
      return false;
    }
  }
}

// A flow file's last line that has no line end yet gets one, so that the
// first appended line does not run into it. The file is positioned at its
// end afterwards.
bool EndLastLine(File& target, int64_t size) {
  if (size <= 0) return true;
  char last = '\n';
  if (!target.seek(size - 1) || target.read(&last, 1) != 1) return false;
  return last == '\n' || target.write("\n", 1) == 1;
}

}  // namespace

bool MergeOutboundFile(RunState& run, std::string_view source, std::string_view target) {
  Host& host = run.host;
  if (host.rename(source, target)) return true;
  if (EqualsNoCase(source, target)) return true;

  std::unique_ptr<File> from = host.open(source, OpenMode::ReadWrite);
  if (!from) CannotOpen(run);
  const bool existed = host.exists(target);
  std::unique_ptr<File> to = OpenTarget(host, target);
  if (!to) {
    from.reset();
    CannotOpen(run);
  }

  // A packet is appended after the target's end mark first; only when all
  // of it is written do its first two bytes go over the old end mark. A
  // failed copy then cuts the target back to what it was.
  const int64_t oldSize = to->size();
  // Recorded first, so that a run ended halfway leaves the next one the
  // target's old length to cut it back to: the source then stays whole.
  PackRecord record{PackRecord::Kind::Append, host.hostPath(source), host.hostPath(target), {}, {},
                    existed ? oldSize : -1};
  int64_t mark = 0;
  if (oldSize < 0 || !BeginPackRecord(run, record, mark)) {
    to->close();
    if (!existed) host.remove(target);
    return false;
  }
  const bool appendPacket = oldSize >= 2 && !IsFlowName(source) && !IsFlowName(target);
  const bool appendLines = IsFlowName(source) && IsFlowName(target);
  std::string held;
  bool copied = oldSize >= 0 && to->seek(oldSize) &&
                (!appendPacket || from->seek(static_cast<int64_t>(kPacketHeaderSize))) &&
                (!appendLines || EndLastLine(*to, oldSize)) && CopyRest(*from, *to, appendPacket, held);
  if (copied && appendPacket) {
    // Fewer than two bytes of messages and end mark: the target ends there.
    copied = to->seek(oldSize - 2) &&
             to->write(held.data(), held.size()) == static_cast<long>(held.size()) &&
             (held.size() == 2 || to->truncate(oldSize - 2 + static_cast<int64_t>(held.size())));
  }
  if (copied) copied = to->flush();
  if (!copied) to->truncate(oldSize);
  const bool closed = to->close();
  from->close();
  if (copied && closed) {
    host.remove(source);
  } else if (!existed) {
    host.remove(target);
  }
  EndPackRecord(run, mark);
  return copied && closed;
}

namespace {

// The names appends are made onto: packets and flow files, held back or
// not (".?UT", ".N?T", ".?LO", ".N?O").
bool IsAppendTarget(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.size() - dot != 4) return false;
  const std::string tail = ToUpper(path.substr(dot + 2));
  return tail == "UT" || tail == "LO" || (ToUpper(path.substr(dot + 1, 1)) == "N" && (tail[1] == 'T' || tail[1] == 'O'));
}

}  // namespace

void UndoAppend(RunState& run, const PackRecord& record) {
  Host& host = run.host;
  if (!host.exists(record.from)) return;  // the append was whole: the source went after it
  if (!IsAppendTarget(record.to)) {
    LogMessage(run.log, Format("!Warning: '%s' is no packet or flow file; left alone", record.to.c_str()));
    return;
  }
  if (record.length < 0) {
    host.remove(record.to);
    return;
  }
  const int64_t size = host.fileSize(record.to);
  if (size < 0 || size <= record.length) return;
  std::unique_ptr<File> target = host.open(record.to, OpenMode::ReadWritePlain);
  // The source's first bytes may lie over the target's end mark already.
  const bool packet = record.length >= 2 && !IsFlowName(record.from) && !IsFlowName(record.to);
  const bool undone = target && target->truncate(record.length) &&
                      (!packet || target->writeAt(record.length - 2, std::string_view("\0\0", 2))) &&
                      target->close();
  LogMessage(run.log, Format(undone ? "&Append of '%s' to '%s' undone; the source stays"
                                    : "!Append of '%s' to '%s' could not be undone",
                             record.from.c_str(), record.to.c_str()));
}

}  // namespace ek
