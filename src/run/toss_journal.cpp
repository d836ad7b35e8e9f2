#include "run/toss_journal.h"

#include <algorithm>
#include <tuple>

#include "base/little_endian.h"
#include "base/tag_crc.h"
#include "dupes/dupe_check.h"
#include "log/log.h"
#include "msgbase/stored_message.h"
#include "run/run_state.h"

namespace ek {

bool JournalKeyOrder::operator()(const JournalKey& a, const JournalKey& b) const {
  return std::tie(a.tag, a.key.crc, a.key.date, a.key.time) < std::tie(b.tag, b.key.crc, b.key.date, b.key.time);
}

namespace {

constexpr std::string_view kJournalName = "EKTOSS.JNL";
// A journal never grows to this; anything longer is no journal of ours.
constexpr int64_t kMaxJournalSize = 64 * 1024 * 1024;
// Stores between two checkpoints, and the most key bytes held for one.
constexpr int kCheckpointStores = 256;
constexpr size_t kMaxUnsaved = 32 * 1024;

enum : uint8_t {
  kRecordPacket = 0,
  kRecordDone = 3,
  kRecordKey = 4,
  kRecordNumber = 5,
  kRecordCheckpoint = 6,
};

void Put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

uint16_t Get16(std::string_view bytes, size_t at) {
  return ek::Get16(reinterpret_cast<const uint8_t*>(bytes.data()), at);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

void PutText(std::string& out, std::string_view text) {
  Put16(out, static_cast<uint16_t>(text.size()));
  out.append(text);
}

// A record is its kind, its body length, the body, and a check over all
// three. BeginRecord starts one at the end of `out`; EndRecord fills in its
// length and appends its check.
size_t BeginRecord(std::string& out, uint8_t kind) {
  const size_t start = out.size();
  out += static_cast<char>(kind);
  Put16(out, 0);
  return start;
}

void EndRecord(std::string& out, size_t start) {
  const size_t length = out.size() - start - 3;
  out[start + 1] = static_cast<char>(length & 0xFF);
  out[start + 2] = static_cast<char>(length >> 8);
  Put16(out, Crc16Upper(0, std::string_view(out).substr(start)));
}

// Written in place at the end of `out`, in the form BeginRecord, PutText,
// Put16 and EndRecord give.
void PutKeyRecord(std::string& out, std::string_view tag, const DupeKey& key) {
  const size_t start = out.size();
  const size_t body = 2 + tag.size() + 6;
  out.resize(start + 3 + body + 2);
  auto* record = reinterpret_cast<uint8_t*>(out.data() + start);
  record[0] = kRecordKey;
  ek::Put16(record, 1, static_cast<uint16_t>(body));
  ek::Put16(record, 3, static_cast<uint16_t>(tag.size()));
  std::copy(tag.begin(), tag.end(), out.begin() + static_cast<std::ptrdiff_t>(start + 5));
  uint8_t* fields = record + 5 + tag.size();
  ek::Put16(fields, 0, key.crc);
  ek::Put16(fields, 2, key.date);
  ek::Put16(fields, 4, key.time);
  ek::Put16(fields, 6, Crc16Upper(0, std::string_view(out.data() + start, 3 + body)));
}

// Reads the fields of one record body in turn; ok() is false once any read
// went past its end.
class BodyReader {
 public:
  explicit BodyReader(std::string_view body) : body_(body) {}
  uint16_t get16() {
    if (at_ + 2 > body_.size()) return fail();
    uint16_t value = Get16(body_, at_);
    at_ += 2;
    return value;
  }
  uint32_t get32() {
    uint32_t low = get16();
    return low | (static_cast<uint32_t>(get16()) << 16);
  }
  std::string text() {
    size_t n = get16();
    if (!ok_ || at_ + n > body_.size()) return fail(), std::string();
    std::string out(body_.substr(at_, n));
    at_ += n;
    return out;
  }
  bool ok() const { return ok_ && at_ == body_.size(); }

 private:
  uint16_t fail() {
    ok_ = false;
    at_ = body_.size();
    return 0;
  }
  std::string_view body_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The records of a journal's bytes up to the first one cut short or
// damaged, as of the last checkpoint among them; `validEnd` is where the
// records after that checkpoint began. False without a packet record
// first.
bool ParseJournal(std::string_view bytes, JournalRecords& records, size_t& validEnd) {
  size_t at = 0;
  bool havePacket = false;
  std::vector<JournalKey> keys;
  std::vector<std::pair<std::string, uint16_t>> numbers;
  validEnd = 0;
  while (at + 5 <= bytes.size()) {
    const uint8_t kind = static_cast<uint8_t>(bytes[at]);
    const size_t length = Get16(bytes, at + 1);
    if (at + 5 + length > bytes.size()) break;
    const std::string_view record = bytes.substr(at, 3 + length);
    const uint16_t check = Get16(bytes, at + 3 + length);
    if (Crc16Upper(0, record) != check) break;
    BodyReader body(record.substr(3));
    if (havePacket == (kind == kRecordPacket)) break;
    bool commit = false;
    if (kind == kRecordPacket) {
      records.packet.size = body.get32();
      records.packet.headCheck = body.get16();
      records.packet.directory = body.text();
      records.packet.name = body.text();
      havePacket = commit = true;
    } else if (kind == kRecordKey) {
      JournalKey key;
      key.tag = body.text();
      key.key.crc = body.get16();
      key.key.date = body.get16();
      key.key.time = body.get16();
      keys.push_back(std::move(key));
    } else if (kind == kRecordNumber) {
      std::string directory = body.text();
      const uint16_t number = body.get16();
      numbers.emplace_back(std::move(directory), number);
    } else if (kind == kRecordCheckpoint) {
      records.offset = body.get32();
      records.failed = body.get16() != 0;
      records.checkpoint = commit = true;
    } else if (kind == kRecordDone) {
      records.result = body.get16();
      records.done = commit = true;
    } else {
      break;
    }
    if (!body.ok()) break;
    at += 5 + length;
    if (commit) {
      for (JournalKey& key : keys) records.keys.push_back(std::move(key));
      for (auto& [directory, number] : numbers) records.numbers[directory] = number;
      keys.clear();
      numbers.clear();
      validEnd = at;
    }
  }
  records.keysAfter = std::move(keys);
  return havePacket;
}

const std::string& JournalPath(RunState& run) {
  if (run.journal.path.empty()) run.journal.path = run.host.hostPath(kJournalName);
  return run.journal.path;
}

void Remove(RunState& run) {
  TossJournal& journal = run.journal;
  if (!journal.file) return;
  journal.file.reset();
  if (!run.host.remove(JournalPath(run))) {
    LogSystemError(run.log, Format("!Unable to delete '%s'", JournalPath(run).c_str()));
  }
}

// Forgets what the journal says of the directories.
void ClearNumbers(TossJournal& journal) {
  journal.numbers.clear();
  journal.changed.clear();
  journal.haveInHand = false;
  journal.unsaved.clear();
  journal.storesSince = 0;
  journal.due = false;
  journal.failed = false;
  journal.settling = false;
  journal.endedRunKeys.clear();
  journal.unwritable = false;
}

// Records the duplicate key pending for the message in hand, if any.
void RecordPendingKey(RunState& run) {
  const DupeDatabase& dupes = run.dupes;
  if (!dupes.pending || dupes.pendingSlot >= dupes.current().slots.size()) return;
  PutKeyRecord(run.journal.unsaved, run.areas.current.tag, dupes.current().slots[dupes.pendingSlot]);
}

// Makes the directory's entry the one in hand; true when it was made now,
// with `number`.
bool SelectInHand(TossJournal& journal, std::string_view directory, uint16_t number) {
  if (journal.haveInHand && journal.inHand->first == directory) return false;
  auto it = journal.numbers.find(directory);
  const bool added = it == journal.numbers.end();
  if (added) it = journal.numbers.emplace(std::string(directory), TossJournal::Next{number, false}).first;
  journal.inHand = &*it;
  journal.haveInHand = true;
  return added;
}

void NoteChanged(TossJournal& journal) {
  if (journal.inHand->second.changed) return;
  journal.inHand->second.changed = true;
  journal.changed.push_back(journal.inHand);
}

// The journal's file, made with the packet's record at the first use (put
// at the start of `records`). False when it cannot be made.
bool OpenJournalFile(RunState& run, std::string& records) {
  TossJournal& journal = run.journal;
  if (journal.file) return true;
  journal.file = run.host.open(JournalPath(run), OpenMode::CreateNew);
  if (!journal.file) {
    journal.unwritable = true;
    LogSystemError(run.log, Format("!Unable to create '%s'", JournalPath(run).c_str()));
    return false;
  }
  journal.recorded = journal.packet;
  const size_t start = BeginRecord(records, kRecordPacket);
  Put32(records, journal.packet.size);
  Put16(records, journal.packet.headCheck);
  PutText(records, journal.packet.directory);
  PutText(records, journal.packet.name);
  EndRecord(records, start);
  return true;
}

// Appends `records` in one write. Once a write failed, the records after it
// may follow a torn one, which ends what the next run reads: none is
// written any more.
bool Append(RunState& run, std::string_view records) {
  TossJournal& journal = run.journal;
  if (!journal.unwritable && journal.file->writeAll(records)) return true;
  journal.unwritable = true;
  return false;
}

// Writes, in one piece, the key records since the last checkpoint, the
// numbers changed since then and a checkpoint at the message in hand
// (`done`: the packet's end, with its result). The file is made with the
// packet's record at the first. False when it could not be written whole.
bool WriteCheckpoint(RunState& run, bool done, int result) {
  TossJournal& journal = run.journal;
  if (!done && journal.beforeCheckpoint) journal.beforeCheckpoint(run);
  std::string records;
  if (!OpenJournalFile(run, records)) return false;
  records += journal.unsaved;
  for (auto it : journal.changed) {
    const size_t start = BeginRecord(records, kRecordNumber);
    PutText(records, it->first);
    Put16(records, it->second.number);
    EndRecord(records, start);
    it->second.changed = false;
  }
  size_t start = BeginRecord(records, kRecordCheckpoint);
  Put32(records, journal.offset);
  Put16(records, journal.failed ? 1 : 0);
  EndRecord(records, start);
  if (done) {
    start = BeginRecord(records, kRecordDone);
    Put16(records, static_cast<uint16_t>(result));
    EndRecord(records, start);
  }
  journal.changed.clear();
  journal.unsaved.clear();
  journal.storesSince = 0;
  journal.due = false;
  return Append(run, records);
}

}  // namespace

bool ReadTossJournal(RunState& run) {
  TossJournal& journal = run.journal;
  JournalRecords& records = journal.earlier;
  records = JournalRecords{};
  if (journal.looked) return false;
  journal.looked = true;
  // Never through a link: the file is only ever one this program made.
  journal.file = run.host.open(JournalPath(run), OpenMode::ReadWritePlain);
  if (!journal.file) return false;
  const int64_t size = journal.file->size();
  std::string bytes(static_cast<size_t>(size > 0 && size < kMaxJournalSize ? size : 0), '\0');
  size_t validEnd = 0;
  if (bytes.empty() || !journal.file->readFully(bytes.data(), bytes.size()) ||
      !ParseJournal(bytes, records, validEnd)) {
    Remove(run);
    return false;
  }
  // The records after the last checkpoint go; later records follow it.
  if (!journal.file->truncate(static_cast<int64_t>(validEnd)) ||
      !journal.file->seek(static_cast<int64_t>(validEnd))) {
    Remove(run);
    return false;
  }
  journal.recorded = records.packet;
  return true;
}

void BeginJournalPacket(RunState& run, const JournalPacket& packet) {
  TossJournal& journal = run.journal;
  // The journal of another packet is done with.
  if (journal.file && !(journal.recorded == packet)) Remove(run);
  ClearNumbers(journal);
  if (journal.file) {
    for (const auto& [directory, number] : journal.earlier.numbers) journal.numbers[directory].number = number;
    journal.failed = journal.earlier.failed;
    journal.settling = !journal.earlier.done;
    // The keys the ended run added after its checkpoint stay on record
    // until a checkpoint of this run holds them.
    for (const JournalKey& key : journal.earlier.keysAfter) {
      PutKeyRecord(journal.unsaved, key.tag, key.key);
      journal.endedRunKeys.insert(key);
    }
  }
  journal.active = true;
  journal.packet = packet;
  journal.offset = 0;
  run.dupes.beforeWrite = [&run] { return JournalKeysBeforeDupeWrite(run); };
}

std::optional<uint16_t> FindJournalledCopy(RunState& run, std::string_view directory,
                                           std::string_view bytes) {
  TossJournal& journal = run.journal;
  if (!journal.settling) return std::nullopt;
  auto it = journal.numbers.find(directory);
  if (it != journal.numbers.end()) {
    uint16_t found = 0;
    if (FindStoredCopy(run.host, run.log, directory, it->second.number, bytes, &found) == StoredCopy::kWhole) {
      journal.inHand = &*it;
      journal.haveInHand = true;
      return found;
    }
  }
  // Not stored by the ended run (nor, without a number, was anything after
  // the checkpoint stored there): it stopped before this message.
  journal.settling = false;
  return std::nullopt;
}

bool TakeEndedRunKey(RunState& run, const DupeKey& key) {
  std::multiset<JournalKey, JournalKeyOrder>& keys = run.journal.endedRunKeys;
  if (keys.empty()) return false;
  const auto it = keys.find(JournalKey{run.areas.current.tag, key});
  if (it == keys.end()) return false;
  keys.erase(it);
  return true;
}

bool JournalBeforeStore(RunState& run, std::string_view directory, uint16_t number) {
  TossJournal& journal = run.journal;
  if (!journal.active) return true;
  // Stores went on where the settling ended.
  journal.settling = false;
  const bool added = SelectInHand(journal, directory, number);
  TossJournal::Next& next = journal.inHand->second;
  if (added || next.number != number) {
    // The next run would look for this message elsewhere.
    next.number = number;
    journal.due = true;
  }
  NoteChanged(journal);
  if (!journal.due && journal.file && journal.storesSince < kCheckpointStores && journal.unsaved.size() < kMaxUnsaved) {
    return true;
  }
  return WriteCheckpoint(run, false, 0);
}

void JournalStored(RunState& run, uint16_t next) {
  TossJournal& journal = run.journal;
  if (!journal.active || !journal.haveInHand) return;
  journal.inHand->second.number = next;
  NoteChanged(journal);
  ++journal.storesSince;
  RecordPendingKey(run);
}

void JournalStoreFailed(RunState& run) {
  TossJournal& journal = run.journal;
  if (!journal.active) return;
  journal.failed = true;
  journal.due = true;
}

void JournalForwarded(RunState& run) {
  if (!run.journal.active) return;
  RecordPendingKey(run);
  ConfirmPendingDupe(run.dupes);
}

bool JournalKeysBeforeDupeWrite(RunState& run) {
  TossJournal& journal = run.journal;
  if (!journal.active) return true;
  // Keys the journal may not hold must not reach the duplicate file.
  if (journal.unwritable) return false;
  if (journal.unsaved.empty()) return true;
  std::string records;
  if (!OpenJournalFile(run, records)) return false;
  records += journal.unsaved;
  if (!Append(run, records)) return false;
  journal.unsaved.clear();
  return true;
}

void JournalPacketDone(RunState& run, int result) {
  if (!run.journal.active || !run.journal.file) return;
  run.journal.offset = run.journal.packet.size;
  WriteCheckpoint(run, true, result);
}

void EndJournalPacket(RunState& run) {
  Remove(run);
  run.journal.active = false;
  ClearNumbers(run.journal);
}

}  // namespace ek
