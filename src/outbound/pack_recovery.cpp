#include "outbound/pack_recovery.h"

#include <memory>
#include <string>

#include "base/format.h"
#include "log/log.h"
#include "outbound/merge_outbound.h"
#include "outbound/netmail_record.h"
#include "outbound/pack_journal.h"
#include "outbound/private_pack.h"
#include "run/run_state.h"

namespace ek {

namespace {

// A journal never grows to this; anything longer is no journal of ours.
constexpr int64_t kMaxPackJournal = 1024 * 1024;

bool ReadJournal(Host& host, const std::string& path, std::string& text) {
  std::unique_ptr<File> file = host.open(path, OpenMode::ReadPlain);
  if (!file) return false;
  const int64_t size = file->size();
  if (size < 0 || size > kMaxPackJournal) return false;
  text.resize(static_cast<size_t>(size));
  return file->readFully(text.data(), text.size());
}

// A packet renamed for a file-attach message: the message may not have been
// written, so the packet gets its name back and waits for a later run.
void UndoAttach(RunState& run, const PackRecord& record) {
  Host& host = run.host;
  if (!host.exists(record.to) || host.exists(record.from)) return;
  if (host.rename(record.to, record.from)) {
    LogMessage(run.log, Format("&Packet '%s' named back to '%s'", record.to.c_str(), record.from.c_str()));
  }
}

}  // namespace

void RecoverPackJournal(RunState& run) {
  Host& host = run.host;
  const std::string path = PackJournalPath(run);
  if (!host.exists(path)) return;
  std::string text;
  if (!ReadJournal(host, path, text)) {
    // Left, it would take this run's records after it.
    LogSystemError(run.log, Format("!Error: Can't read '%s'; deleted", path.c_str()));
    host.remove(path);
    return;
  }
  int refused = 0;
  const std::vector<PackRecord> records = DecodePackJournal(text, &refused);
  if (refused != 0) {
    LogMessage(run.log, Format("!Warning: %d unreadable lines of '%s' passed over", refused, path.c_str()));
  }
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    switch (it->kind) {
      case PackRecord::Kind::Append: UndoAppend(run, *it); break;
      case PackRecord::Kind::Bundle:
      case PackRecord::Kind::BundleCopy: UndoPrivatePack(run, *it); break;
      case PackRecord::Kind::Attach: UndoAttach(run, *it); break;
      case PackRecord::Kind::Netmail: UndoNetmailWrite(run, *it); break;
    }
  }
  if (!host.remove(path)) LogSystemError(run.log, Format("!Error: Can't delete '%s'", path.c_str()));
}

}  // namespace ek
