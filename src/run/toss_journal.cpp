#include "run/toss_journal.h"

#include "base/little_endian.h"
#include "base/tag_crc.h"
#include "log/log.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr std::string_view kJournalName = "EKTOSS.JNL";
// A journal never grows to this; anything longer is no journal of ours.
constexpr int64_t kMaxJournalSize = 64 * 1024 * 1024;

enum : uint8_t { kRecordPacket = 0, kRecordStore = 1, kRecordFailed = 2, kRecordDone = 3 };

void Put16(std::string& out, uint16_t value) {
  uint8_t bytes[2];
  ek::Put16(bytes, 0, value);
  out.append(reinterpret_cast<const char*>(bytes), 2);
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

// Kind, body length, body, and a check over all three.
void PutRecord(std::string& out, uint8_t kind, std::string_view body) {
  std::string record(1, static_cast<char>(kind));
  Put16(record, static_cast<uint16_t>(body.size()));
  record.append(body);
  Put16(record, Crc16Upper(0, record));
  out += record;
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
// damaged; `validEnd` is where that one began. False without a packet
// record first.
bool ParseJournal(std::string_view bytes, JournalRecords& records, size_t& validEnd) {
  size_t at = 0;
  bool havePacket = false;
  validEnd = 0;
  while (at + 5 <= bytes.size()) {
    const uint8_t kind = static_cast<uint8_t>(bytes[at]);
    const size_t length = Get16(bytes, at + 1);
    if (at + 5 + length > bytes.size()) break;
    const std::string_view record = bytes.substr(at, 3 + length);
    const uint16_t check = Get16(bytes, at + 3 + length);
    if (Crc16Upper(0, record) != check) break;
    BodyReader body(record.substr(3));
    if (!havePacket && kind != kRecordPacket) break;
    if (kind == kRecordPacket) {
      if (havePacket) break;
      records.packet.size = body.get32();
      records.packet.headCheck = body.get16();
      records.packet.directory = body.text();
      records.packet.name = body.text();
      havePacket = true;
    } else if (kind == kRecordStore) {
      JournalStore store;
      store.offset = body.get32();
      store.number = body.get16();
      store.directory = body.text();
      store.tag = body.text();
      if (!store.tag.empty()) {
        store.key.crc = body.get16();
        store.key.date = body.get16();
        store.key.time = body.get16();
      }
      if (!body.ok()) break;
      records.stores.push_back(std::move(store));
    } else if (kind == kRecordFailed) {
      if (records.stores.empty()) break;
      records.stores.back().failed = true;
    } else if (kind == kRecordDone) {
      records.done = true;
      records.result = body.get16();
    } else {
      break;
    }
    if (!body.ok()) break;
    at += 5 + length;
    validEnd = at;
  }
  return havePacket;
}

const std::string& JournalPath(RunState& run) {
  if (run.journal.path.empty()) run.journal.path = run.host.hostPath(kJournalName);
  return run.journal.path;
}

// Appends records; false when they could not be written whole.
bool Append(RunState& run, std::string_view records) {
  return run.journal.file && run.journal.file->writeAll(records);
}

void Remove(RunState& run) {
  TossJournal& journal = run.journal;
  if (!journal.file) return;
  journal.file.reset();
  if (!run.host.remove(JournalPath(run))) {
    LogSystemError(run.log, Format("!Unable to delete '%s'", JournalPath(run).c_str()));
  }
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
  // A record cut short goes; later records follow the last whole one.
  if (!journal.file->truncate(static_cast<int64_t>(validEnd)) ||
      !journal.file->seek(static_cast<int64_t>(validEnd))) {
    Remove(run);
    return false;
  }
  journal.recorded = records.packet;
  return true;
}

bool StoredBeforeTheEnd(RunState& run, const DupeKey& key) {
  TossJournal& journal = run.journal;
  if (!journal.doubtful || journal.offset != journal.doubt.offset) return false;
  journal.doubtful = false;
  return !journal.doubt.tag.empty() && journal.doubt.key == key;
}

void BeginJournalPacket(RunState& run, const JournalPacket& packet) {
  TossJournal& journal = run.journal;
  // The journal of another packet is done with.
  if (journal.file && !(journal.recorded == packet)) Remove(run);
  journal.active = true;
  journal.packet = packet;
  journal.offset = 0;
}

bool JournalBeforeStore(RunState& run, std::string_view directory, uint16_t number) {
  TossJournal& journal = run.journal;
  if (!journal.active) return true;
  std::string records;
  if (!journal.file) {
    journal.file = run.host.open(JournalPath(run), OpenMode::CreateNew);
    if (!journal.file) {
      LogSystemError(run.log, Format("!Unable to create '%s'", JournalPath(run).c_str()));
      return false;
    }
    journal.recorded = journal.packet;
    std::string body;
    Put32(body, journal.packet.size);
    Put16(body, journal.packet.headCheck);
    PutText(body, journal.packet.directory);
    PutText(body, journal.packet.name);
    PutRecord(records, kRecordPacket, body);
  }
  std::string body;
  Put32(body, journal.offset);
  Put16(body, number);
  PutText(body, directory);
  const DupeDatabase& dupes = run.dupes;
  if (dupes.pending && dupes.pendingSlot < dupes.record.slots.size()) {
    const DupeKey& key = dupes.record.slots[dupes.pendingSlot];
    PutText(body, run.areas.current.tag);
    Put16(body, key.crc);
    Put16(body, key.date);
    Put16(body, key.time);
  } else {
    PutText(body, "");
  }
  PutRecord(records, kRecordStore, body);
  return Append(run, records);
}

void JournalStoreFailed(RunState& run) {
  if (!run.journal.active || !run.journal.file) return;
  std::string records;
  PutRecord(records, kRecordFailed, "");
  Append(run, records);
}

void JournalPacketDone(RunState& run, int result) {
  if (!run.journal.active || !run.journal.file) return;
  std::string records, body;
  Put16(body, static_cast<uint16_t>(result));
  PutRecord(records, kRecordDone, body);
  Append(run, records);
}

void EndJournalPacket(RunState& run) {
  Remove(run);
  run.journal.active = false;
  run.journal.doubtful = false;
}

}  // namespace ek
