#include "outbound/private_pack.h"

#include <memory>
#include <vector>

#include "base/format.h"
#include "log/log.h"
#include "outbound/add_to_bundle.h"
#include "outbound/merge_outbound.h"
#include "outbound/outbound_scan.h"
#include "outbound/pack_journal.h"
#include "outbound/unique_packet_name.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr std::string_view kWorkName = "EKPACK.TMP";
constexpr size_t kCopyBlock = 64 * 1024;

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string InWork(const PackRecord& record, std::string_view name) { return record.work + "/" + std::string(name); }

bool CopyWhole(Host& host, const std::string& from, const std::string& to) {
  std::unique_ptr<File> in = host.open(from, OpenMode::Read);
  std::unique_ptr<File> out = in ? host.open(to, OpenMode::CreateNew) : nullptr;
  if (!out) return false;
  std::vector<char> block(kCopyBlock);
  for (;;) {
    const long got = in->read(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) return out->close();
    if (out->write(block.data(), static_cast<size_t>(got)) != got) return false;
  }
}

bool Copied(const PackRecord& record) { return record.kind == PackRecord::Kind::BundleCopy; }

// The packet named back from the work directory (appended to a file that
// took its name meanwhile), the archiver's work thrown away. A copied
// packet never left its place: its copy goes with the work directory.
void PutBack(RunState& run, const PackRecord& record) {
  Host& host = run.host;
  const std::string member = InWork(record, record.member);
  host.remove(InWork(record, BaseName(record.to)));
  if (Copied(record)) return;
  if (host.exists(member) && !host.rename(member, record.from)) MergeOutboundFile(run, member, record.from);
}

// The packet could not be renamed beside the bundle because it lies on
// another file system: it is copied there under a record of its own, above
// the bundle record, and stays at its place until the bundle has taken it.
// False (logged) when the copy could not be made.
bool CopyIntoWork(RunState& run, PackRecord& record, const std::string& packetPath) {
  PackRecord copying = record;
  copying.kind = PackRecord::Kind::BundleCopy;
  int64_t mark = 0;  // taken back with the bundle record below it
  if (!BeginPackRecord(run, copying, mark)) return false;
  record = copying;
  const std::string member = InWork(record, record.member);
  if (CopyWhole(run.host, record.from, member)) return true;
  LogSystemError(run.log, Format("!Error: Can't copy '%s' to '%s'", packetPath.c_str(), member.c_str()));
  return false;
}

// The work directory goes, when it is one of ours.
void RemoveWork(RunState& run, const PackRecord& record) {
  if (BaseName(record.work) != kWorkName || !run.host.exists(record.work)) return;
  if (!run.host.removeTree(record.work)) {
    LogSystemError(run.log, Format("!Error: Can't remove '%s'", record.work.c_str()));
  }
}

// The copy the archiver completed takes the bundle's place; false (logged)
// when it could not.
bool CompleteBundle(RunState& run, const PackRecord& record) {
  Host& host = run.host;
  const std::string copy = InWork(record, BaseName(record.to));
  if (!host.exists(copy)) return true;
  host.remove(record.to);
  if (host.rename(copy, record.to)) return true;
  LogSystemError(run.log, Format("!Error: Can't rename '%s' to '%s'", copy.c_str(), record.to.c_str()));
  return false;
}

}  // namespace

PackOutcome AddPacketInPrivate(RunState& run, const std::string& packetPath, const std::string& bundle,
                               const NetAddress& destination) {
  Host& host = run.host;
  PackRecord record;
  record.kind = PackRecord::Kind::Bundle;
  record.from = host.hostPath(packetPath);
  record.to = host.hostPath(bundle);
  const size_t slash = record.to.find_last_of('/');
  record.work = record.to.substr(0, slash == std::string::npos ? 0 : slash + 1) + std::string(kWorkName);
  record.member = UniquePacketName(run);
  const std::string member = InWork(record, record.member);
  const std::string copy = InWork(record, BaseName(record.to));

  if (host.exists(record.work)) {
    LogMessage(run.log, Format("!Error: '%s' is in the way of '%s'", record.work.c_str(), bundle.c_str()));
    return PackOutcome::NotStarted;
  }
  int64_t mark = 0;
  if (!BeginPackRecord(run, record, mark)) return PackOutcome::NotStarted;
  auto abandon = [&] {
    PutBack(run, record);
    RemoveWork(run, record);
    EndPackRecord(run, mark);
  };
  if (!host.makeDirectory(record.work)) {
    LogSystemError(run.log, Format("!Error: Can't make '%s'", record.work.c_str()));
    EndPackRecord(run, mark);
    return PackOutcome::NotStarted;
  }
  if (!host.rename(record.from, member)) {
    if (!host.lastErrorCrossDevice()) {
      LogSystemError(run.log, Format("!Error: Can't rename '%s' to '%s'", packetPath.c_str(), member.c_str()));
      abandon();
      return PackOutcome::NotStarted;
    }
    if (!CopyIntoWork(run, record, packetPath)) {
      abandon();
      return PackOutcome::NotStarted;
    }
  }
  if (host.exists(record.to) && !CopyWhole(host, record.to, copy)) {
    LogSystemError(run.log, Format("!Error: Can't copy '%s' to '%s'", record.to.c_str(), copy.c_str()));
    abandon();
    return PackOutcome::NotStarted;
  }
  const int64_t size = host.fileSize(member);
  int result;
  {
    WorkingDirectory here(host, record.work);
    const std::string bundleName(BaseName(record.to));
    result = AddToBundle(run, bundle, here.entered() ? record.member : member, destination,
                         static_cast<uint32_t>(size < 0 ? 0 : size), here.entered() ? bundleName : copy, record.to);
  }
  if (result != 0) {
    abandon();
    return PackOutcome::Failed;
  }
  // A copied packet is deleted at its place; its copy goes with the work
  // directory. An archiver that moves what it stores has deleted the
  // packet itself.
  const std::string& stored = Copied(record) ? record.from : member;
  if (host.exists(stored) && !host.remove(stored)) {
    LogSystemError(run.log, Format("!Error: Can't delete '%s'", stored.c_str()));
    abandon();
    return PackOutcome::Failed;
  }
  // The packet now lies in the copy only: the record stays until the copy
  // has taken the bundle's place.
  if (!CompleteBundle(run, record)) return PackOutcome::Stored;
  RemoveWork(run, record);
  EndPackRecord(run, mark);
  return PackOutcome::Stored;
}

void UndoPrivatePack(RunState& run, const PackRecord& record) {
  // Only the work directory beside the bundle is ours to act on.
  const size_t slash = record.to.find_last_of('/');
  if (slash == std::string::npos || record.work != record.to.substr(0, slash + 1) + std::string(kWorkName)) {
    LogMessage(run.log, Format("!Warning: '%s' is no work directory of '%s'; left alone", record.work.c_str(),
                               record.to.c_str()));
    return;
  }
  Host& host = run.host;
  const std::string member = InWork(record, record.member);
  // A packet in the work directory, or for a copy the packet still at its
  // place, was not taken by the bundle.
  if (host.exists(Copied(record) ? record.from : member)) {
    const bool begun = host.exists(member);
    PutBack(run, record);
    if (begun) {
      LogMessage(run.log, Format("&Packet '%s' put back; it was not added to '%s'", record.from.c_str(),
                                 record.to.c_str()));
    }
  } else {
    // The copy of a packet the bundle took goes first: left, it would be
    // taken for a packet the bundle never took.
    if (Copied(record) && host.exists(member) && !host.remove(member)) {
      LogSystemError(run.log, Format("!Error: Can't delete '%s'", member.c_str()));
      return;
    }
    if (host.exists(InWork(record, BaseName(record.to)))) {
      if (!CompleteBundle(run, record)) return;  // the work directory keeps the only copy
      LogMessage(run.log, Format("&Bundle '%s' completed", record.to.c_str()));
    }
  }
  RemoveWork(run, record);
}

}  // namespace ek
