#include "outbound/outbound_journal.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/checked_records.h"
#include "base/path_parts.h"
#include "base/format.h"
#include "log/log.h"
#include "msgbase/high_water_mark.h"
#include "msgbase/message_dir.h"
#include "msgbase/msg_header.h"
#include "msgbase/stored_message.h"
#include "outbound/open_packets.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr std::string_view kJournalName = "EKOUT.JNL";
// A record never grows to this; anything longer is no record of ours.
constexpr int64_t kMaxJournalSize = 64 * 1024 * 1024;

enum : uint8_t {
  kRecordPacket = 'P',
  kRecordMessage = 'M',
  kRecordConfirmed = 'C',
  kRecordMadeFile = 'F',
  kRecordHandled = 'H',
};

const std::string& JournalPath(RunState& run) {
  OutboundJournalState& journal = run.outJournal;
  if (journal.path.empty()) journal.path = run.host.hostPath(kJournalName);
  return journal.path;
}

void Remove(RunState& run) {
  OutboundJournalState& journal = run.outJournal;
  journal.file.reset();
  journal.unitOpen = false;
  journal.listed.clear();
  journal.toDelete.clear();
  if (run.host.exists(JournalPath(run)) && !run.host.remove(JournalPath(run))) {
    LogSystemError(run.log, Format("!Unable to delete '%s'", JournalPath(run).c_str()));
  }
}

// Appends records, opening (making) the file first; false when they could
// not be written whole.
bool Append(RunState& run, std::string_view records) {
  OutboundJournalState& journal = run.outJournal;
  if (!journal.file) {
    // Made anew, never opened through whatever lies there under its name.
    journal.file = run.host.open(JournalPath(run), OpenMode::CreateNew);
    if (!journal.file && run.host.remove(JournalPath(run))) {
      journal.file = run.host.open(JournalPath(run), OpenMode::CreateNew);
    }
    if (!journal.file) {
      LogSystemError(run.log, Format("!Unable to create '%s'", JournalPath(run).c_str()));
      return false;
    }
    journal.end = 0;
  }
  // Only ever appended to, at the length it was given.
  if (!journal.file->writeAt(journal.end, records)) return false;
  journal.end += static_cast<int64_t>(records.size());
  return true;
}

// Cuts the open file to nothing; false when it could not be cut.
bool EmptyJournal(OutboundJournalState& journal) {
  if (!journal.file->truncate(0)) return false;
  journal.end = 0;
  return true;
}

void PutPacket(std::string& body, const JournalPacket& packet) {
  PutField32(body, packet.size);
  PutField16(body, packet.headCheck);
  PutFieldText(body, packet.directory);
  PutFieldText(body, packet.name);
}

JournalPacket GetPacket(FieldReader& fields) {
  JournalPacket packet;
  packet.size = fields.get32();
  packet.headCheck = fields.get16();
  packet.directory = fields.text();
  packet.name = fields.text();
  return packet;
}

// Whether `path` names a file of the kind the records are kept for: a
// name of hex digits (an outbound packet) or decimal digits (a message)
// with its extension. Nothing else is cut or deleted, whatever the file
// holds.
bool NamesOurKind(std::string_view path, std::string_view extension, bool hex) {
  const PathParts parts = SplitPath(path);
  if (!EqualsNoCase(parts.extension, extension) || parts.name.empty() || parts.name.size() > 8) return false;
  for (char c : parts.name) {
    const bool digit = c >= '0' && c <= '9';
    const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && hexLetter)) return false;
  }
  return true;
}

// Cuts a packet back to what it was before the unconfirmed writes.
void UndoPacket(RunState& run, const OutboundJournalRecords::Packet& packet) {
  if (!NamesOurKind(packet.path, ".OUT", true)) return;
  if (packet.made) {
    if (run.host.exists(packet.path) && run.host.remove(packet.path)) {
      LogMessage(run.log, Format("!Deleted '%s', begun by a run that did not finish", packet.path.c_str()));
    }
    return;
  }
  std::unique_ptr<File> file = run.host.open(packet.path, OpenMode::ReadWrite);
  if (!file) return;  // sent and gone since: nothing to cut
  if (file->size() == static_cast<int64_t>(packet.size)) return;
  bool ok = file->truncate(packet.size);
  if (ok && packet.size >= 2) ok = file->writeAt(packet.size - 2, std::string_view("\0\0", 2));
  ok = file->close() && ok;
  if (ok) {
    LogMessage(run.log, Format("!Cut '%s' back to %lu bytes: a run that did not finish was writing it",
                               packet.path.c_str(), static_cast<unsigned long>(packet.size)));
  } else {
    LogSystemError(run.log, Format("!Unable to cut '%s' back to %lu bytes", packet.path.c_str(),
                                   static_cast<unsigned long>(packet.size)));
  }
}

// Sets the mark of the area in `markDirectory` back below message `number`
// of it.
void SetMarkBelow(RunState& run, const std::string& path, const std::string& markDirectory,
                  uint8_t selectedMark, uint16_t number) {
  // Only the mark of the message's own directory.
  if (number == 0 || markDirectory.empty() || !StartsWithNoCase(path, markDirectory)) return;
  HighWaterMark hwm;
  if (!LoadHighWaterMark(run.host, markDirectory, selectedMark, hwm)) return;
  if (hwm.value < number) return;
  hwm.value = static_cast<uint16_t>(number - 1);
  StoreHighWaterMark(run.host, run.log, run.cfg.opusDate, markDirectory, hwm);
}

// Deletes a message file the unconfirmed writes made (or the part of it
// that was written), wherever from its first number its store put it.
void UndoMadeFile(RunState& run, const OutboundJournalRecords::MadeFile& made) {
  if (made.bytes.size() < kMsgHeaderSize) return;
  uint16_t at = 0;
  if (FindStoredCopy(run.host, run.log, made.directory, made.number, made.bytes, &at) != StoredCopy::kWhole) return;
  const std::string path = MessageFileName(run.log.pathForm, made.directory, at);
  if (!run.host.remove(path)) {
    LogSystemError(run.log, Format("!Unable to delete '%s'", path.c_str()));
    return;
  }
  LogMessage(run.log, Format("!Deleted '%s', made by a run that did not finish", path.c_str()));
  SetMarkBelow(run, path, made.markDirectory, made.selectedMark, at);
}

// Deletes a folder message whose toss was confirmed, unless another file
// took its place since.
void DeleteHandled(RunState& run, const OutboundJournalRecords::Handled& handled) {
  if (!NamesOurKind(handled.path, ".MSG", false) || handled.header.size() != kMsgHeaderSize) return;
  std::unique_ptr<File> file = run.host.open(handled.path, OpenMode::Read);
  if (!file) return;  // deleted already
  std::string header(kMsgHeaderSize, '\0');
  const bool same = file->size() == static_cast<int64_t>(handled.size) &&
                    file->readFully(header.data(), header.size()) && header == handled.header;
  file.reset();
  if (!same) return;
  if (!run.host.remove(handled.path)) {
    LogSystemError(run.log, Format("!Error: Can't delete '%s'", handled.path.c_str()));
  }
}

// Gives a scanned message its bytes from before it was written back, and
// sets its area's mark back below it.
void UndoMessage(RunState& run, const OutboundJournalRecords::Message& message) {
  if (!NamesOurKind(message.path, ".MSG", false) || message.header.size() != kMsgHeaderSize) return;
  std::unique_ptr<File> file = run.host.open(message.path, OpenMode::ReadWrite);
  if (file) {
    const int64_t restAt = static_cast<int64_t>(message.header.size()) + message.kept;
    bool ok = file->writeAt(0, message.header) && file->writeAt(restAt, message.rest) &&
              file->truncate(restAt + static_cast<int64_t>(message.rest.size()));
    ok = file->close() && ok;
    if (!ok) LogSystemError(run.log, Format("!Unable to restore '%s'", message.path.c_str()));
  }
  SetMarkBelow(run, message.path, message.markDirectory, message.selectedMark, message.number);
}

// Deletes the folder messages waiting for the confirmation just written.
void DeleteTossed(RunState& run) {
  for (const std::string& path : run.outJournal.toDelete) {
    if (!run.host.remove(path)) LogSystemError(run.log, Format("!Error: Can't delete '%s'", path.c_str()));
  }
  run.outJournal.toDelete.clear();
}

}  // namespace

OutboundJournalRecords ParseOutboundJournal(std::string_view bytes) {
  OutboundJournalRecords records;
  std::vector<OutboundJournalRecords::Handled> handled;  // since the last confirmation
  size_t at = 0;
  CheckedRecord record;
  while (NextCheckedRecord(bytes, at, record)) {
    FieldReader fields(record.body);
    if (record.kind == kRecordPacket) {
      OutboundJournalRecords::Packet packet;
      packet.made = fields.get8() != 0;
      packet.size = fields.get32();
      packet.path = fields.text();
      if (!fields.ok() || packet.path.empty()) break;
      records.packets.push_back(std::move(packet));
    } else if (record.kind == kRecordMessage) {
      OutboundJournalRecords::Message message;
      message.path = fields.text();
      message.header = fields.text();
      message.kept = fields.get32();
      message.rest = fields.text();
      message.markDirectory = fields.text();
      message.number = fields.get16();
      message.selectedMark = fields.get8();
      if (!fields.ok() || message.path.empty()) break;
      records.messages.push_back(std::move(message));
    } else if (record.kind == kRecordMadeFile) {
      OutboundJournalRecords::MadeFile made;
      made.directory = fields.text();
      made.number = fields.get16();
      made.bytes = fields.text();
      made.markDirectory = fields.text();
      made.selectedMark = fields.get8();
      if (!fields.ok() || made.directory.empty()) break;
      records.made.push_back(std::move(made));
    } else if (record.kind == kRecordHandled) {
      OutboundJournalRecords::Handled message;
      message.path = fields.text();
      message.size = fields.get32();
      message.header = fields.text();
      if (!fields.ok() || message.path.empty()) break;
      handled.push_back(std::move(message));
    } else if (record.kind == kRecordConfirmed) {
      const bool namesPacket = fields.get8() != 0;
      JournalPacket packet;
      if (namesPacket) packet = GetPacket(fields);
      const uint32_t below = fields.get32();
      if (!fields.ok()) break;
      records.confirmed = true;
      records.confirmedEnd = at;
      records.namesPacket = namesPacket;
      records.packet = std::move(packet);
      records.below = below;
      records.packets.clear();
      records.messages.clear();
      records.made.clear();
      // Only those of the last confirmation can be left: each
      // confirmation's are deleted once it is written.
      records.handled = std::move(handled);
      handled.clear();
    } else {
      break;
    }
  }
  return records;
}

void RecoverOutboundJournal(RunState& run) {
  OutboundJournalState& journal = run.outJournal;
  // Never through a link: the file is only ever one this program made.
  std::unique_ptr<File> file = run.host.open(JournalPath(run), OpenMode::ReadWritePlain);
  if (!file) return;
  const int64_t size = file->size();
  std::string bytes(static_cast<size_t>(size > 0 && size < kMaxJournalSize ? size : 0), '\0');
  OutboundJournalRecords records;
  if (!bytes.empty() && file->readFully(bytes.data(), bytes.size())) records = ParseOutboundJournal(bytes);

  // The latest writes first, so that a packet recorded twice ends as it
  // was before the first.
  for (size_t i = records.packets.size(); i-- > 0;) UndoPacket(run, records.packets[i]);
  for (size_t i = records.messages.size(); i-- > 0;) UndoMessage(run, records.messages[i]);
  for (size_t i = records.made.size(); i-- > 0;) UndoMadeFile(run, records.made[i]);
  for (const OutboundJournalRecords::Handled& handled : records.handled) DeleteHandled(run, handled);

  if (records.confirmed && records.namesPacket) {
    journal.haveEarlier = true;
    journal.earlierPacket = records.packet;
    journal.earlierBelow = records.below;
    // Only the confirmations stay, for the toss of that packet.
    if (file->truncate(static_cast<int64_t>(records.confirmedEnd))) {
      journal.file = std::move(file);
      journal.end = static_cast<int64_t>(records.confirmedEnd);
      return;
    }
  }
  file.reset();
  Remove(run);
}

bool RecordPacketsBeforeWrite(RunState& run, const std::vector<PacketToWrite>& packets) {
  OutboundJournalState& journal = run.outJournal;
  // The records of scanned messages go in the same write, the packets'
  // after them.
  std::string& records = journal.unwritten;
  const size_t unwrittenBefore = records.size();
  const size_t listedBefore = journal.listed.size();
  for (const PacketToWrite& packet : packets) {
    if (std::find(journal.listed.begin(), journal.listed.end(), packet.path) != journal.listed.end()) continue;
    const int64_t size = packet.open ? OpenPacketSize(*packet.open) : run.host.fileSize(packet.path);
    std::string& body = journal.body;
    body.clear();
    body += static_cast<char>(size < 0 ? 1 : 0);
    PutField32(body, static_cast<uint32_t>(size < 0 ? 0 : size));
    PutFieldText(body, packet.path);
    AppendCheckedRecord(records, kRecordPacket, body);
    journal.listed.push_back(packet.path);
  }
  if (records.empty()) return true;
  if (!Append(run, records)) {
    records.resize(unwrittenBefore);
    journal.listed.resize(listedBefore);
    return false;
  }
  records.clear();
  journal.unitOpen = true;
  return true;
}

bool PacketRecorded(const RunState& run, std::string_view path) {
  const std::vector<std::string>& listed = run.outJournal.listed;
  return std::find(listed.begin(), listed.end(), path) != listed.end();
}

bool RecordPacketBeforeWrite(RunState& run, const std::string& path, OpenPacketSlot* open) {
  // Recorded already (as by the flush that writes onto it), with nothing
  // waiting to go out: there is nothing to write.
  if (run.outJournal.unwritten.empty() && PacketRecorded(run, path)) return true;
  return RecordPacketsBeforeWrite(run, {PacketToWrite{path, open}});
}

void RecordMessageBeforeWrite(RunState& run, const ScannedMessageBefore& before) {
  std::string& body = run.outJournal.body;
  body.clear();
  PutFieldText(body, before.path);
  PutFieldText(body, before.header);
  PutField32(body, before.kept);
  PutFieldText(body, before.rest);
  PutFieldText(body, before.markDirectory);
  PutField16(body, before.number);
  body += static_cast<char>(before.selectedMark);
  AppendCheckedRecord(run.outJournal.unwritten, kRecordMessage, body);
}

bool WriteMessageRecords(RunState& run) {
  OutboundJournalState& journal = run.outJournal;
  if (journal.unwritten.empty()) return true;
  if (!Append(run, journal.unwritten)) return false;
  journal.unwritten.clear();
  journal.unitOpen = true;
  return true;
}

bool RecordFileBeforeCreate(RunState& run, std::string_view directory, uint16_t number,
                            std::string_view bytes) {
  OutboundJournalState& journal = run.outJournal;
  const bool ofArea = !run.areas.current.directory.empty() && directory == run.areas.current.directory;
  std::string body;
  PutFieldText(body, directory);
  PutField16(body, number);
  PutFieldText(body, bytes);
  PutFieldText(body, ofArea ? directory : std::string_view());
  body += static_cast<char>(run.hwm.selected);
  std::string records = journal.unwritten;
  AppendCheckedRecord(records, kRecordMadeFile, body);
  if (!Append(run, records)) return false;
  journal.unwritten.clear();
  journal.unitOpen = true;
  return true;
}

void DeleteWhenConfirmed(RunState& run, const std::string& path, int64_t size, std::string_view header) {
  OutboundJournalState& journal = run.outJournal;
  std::string body;
  PutFieldText(body, path);
  PutField32(body, static_cast<uint32_t>(size < 0 ? 0 : size));
  PutFieldText(body, header);
  AppendCheckedRecord(journal.unwritten, kRecordHandled, body);
  journal.toDelete.push_back(path);
}

void ConfirmOutboundWrites(RunState& run, bool mayWait) {
  OutboundJournalState& journal = run.outJournal;
  if (!journal.unitOpen && journal.toDelete.empty()) return;
  const bool inHand = run.journal.active;
  // Making room in the middle of the packet in hand confirms nothing yet:
  // the writes stay recorded with those before them (their packets need
  // no new records) until a confirmation that cannot wait covers them all.
  if (mayWait && inHand && journal.toDelete.empty() && journal.unwritten.empty()) return;
  if (!inHand && journal.toDelete.empty()) {
    // Nothing is left to undo: the record is emptied, and goes when the
    // run is done with the outbound.
    if (journal.file && EmptyJournal(journal)) {
      journal.unitOpen = false;
      journal.listed.clear();
    } else {
      Remove(run);
    }
    return;
  }
  // The confirmation goes after the records kept so far, in their room.
  std::string& records = journal.unwritten;
  std::string& body = journal.body;
  body.clear();
  if (inHand) {
    // The messages before the one in hand are handled.
    journal.below = std::max(journal.below, run.journal.offset);
    body += '\1';
    PutPacket(body, run.journal.packet);
  } else {
    body += '\0';
  }
  PutField32(body, journal.below);
  AppendCheckedRecord(records, kRecordConfirmed, body);
  // Unconfirmed, the writes would be undone by the next run while the toss
  // journal may pass over their messages, or the folder messages are gone.
  const bool written = Append(run, records);
  records.clear();
  if (!written) DiskFullExit(run);
  journal.unitOpen = false;
  journal.listed.clear();
  DeleteTossed(run);
  // With no packet in hand, nothing is left to undo or to delete.
  if (!inHand && journal.file && !EmptyJournal(journal)) Remove(run);
}

uint32_t BeginOutboundPacket(RunState& run, const JournalPacket& packet) {
  OutboundJournalState& journal = run.outJournal;
  const bool same = journal.haveEarlier && journal.earlierPacket == packet;
  journal.below = same ? journal.earlierBelow : 0;
  journal.haveEarlier = false;
  if (!same && !journal.unitOpen && journal.file) Remove(run);
  return journal.below;
}

void EndOutboundJournal(RunState& run) {
  // Kept while it has writes to undo, or tells of the toss packet in hand.
  if (!run.outJournal.unitOpen && !run.journal.active) Remove(run);
}

}  // namespace ek
