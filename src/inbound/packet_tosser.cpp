// Tossing one packet: opening and header checks, then the reading loop that
// walks the packet in buffers of 17280 bytes. A message cut by the end of a
// buffer is read again from its start with the next buffer; one that does
// not fit in a buffer at all goes to the bad-message directory in pieces.
// The buffers are views into a read-ahead window of the file: messages are
// read and tossed where they were read to, nothing is copied.
#include "run/area_records.h"
#include "inbound/packet_tosser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "run/run_end.h"
#include "log/log.h"
#include "run/run_state.h"
#include "base/tag_crc.h"
#include "dupes/dupe_check.h"
#include "dupes/dupe_database.h"
#include "echo/activate_area.h"
#include "echo/packet_queue.h"
#include "outbound/outbound_journal.h"
#include "inbound/packet_forward.h"
#include "inbound/packet_password.h"
#include "inbound/packet_message_toss.h"
#include "inbound/packet_toss_state.h"
#include "run/run_end.h"
#include "msgbase/message_dir.h"
#include "msgbase/own_addresses.h"

namespace ek {

namespace {

constexpr size_t kMaxPathDirectory = 112;
constexpr int64_t kNullPacketSize = 62;  // header and end marker, with filler
constexpr int64_t kEndSlack = 5;         // end marker and filler bytes, never a message
constexpr int kMaxTakenNumbers = 100;
constexpr size_t kPacketWindowSize = 8 * kPacketReadSize;

int Signed(uint16_t value) { return static_cast<int16_t>(value); }

// A domain field: up to 8 characters, empty when its first byte is NUL.
std::string Domain(const std::array<char, 8>& field) {
  size_t n = 0;
  while (n < field.size() && field[n] != '\0') ++n;
  return std::string(field.data(), n);
}

void LogHeaderLine(PacketToss& toss) {
  const PacketHeader& h = toss.header;
  const unsigned long size = static_cast<unsigned long>(toss.size);
  if (h.isType22()) {
    LogMessage(toss.run.log,
               Format("  @ %s  00/00/00 00:00:00  O=%d:%d/%d.%d@%-8.8s  D=%d:%d/%d.%d@%-8.8s  "
                      "ID=%02x  S=%lub",
                      toss.name.c_str(), Signed(h.origZone), Signed(h.origNet), Signed(h.origNode),
                      Signed(h.origPoint()), Domain(h.origDomain).c_str(), Signed(h.destZone),
                      Signed(h.destNet), Signed(h.destNode), Signed(h.destPoint()),
                      Domain(h.destDomain).c_str(), h.productCode, size));
  } else {
    LogMessage(toss.run.log,
               Format("  @ %s  %02d/%02d/%02d %02d:%02d:%02d  O=%d:%d/%d  D=%d:%d/%d  ID=%02x  S=%lub",
                      toss.name.c_str(), Signed(h.month) + 1, Signed(h.day), Signed(h.year),
                      Signed(h.hour), Signed(h.minute), Signed(h.second), Signed(h.origZone),
                      Signed(h.origNet), Signed(h.origNode), Signed(h.destZone), Signed(h.destNet),
                      Signed(h.destNode), h.productCode, size));
  }
}

// Appends two NUL bytes when the file does not end in a NUL-led pair.
bool RepairEndMarker(PacketToss& toss) {
  char last[2] = {0, 0};
  if (!toss.file->seek(toss.size - 2) || toss.file->read(last, 2) != 2) return false;
  if (last[0] == '\0') return true;
  static const char kEndMarker[2] = {0, 0};
  if (!toss.file->seek(0, Whence::End) || toss.file->write(kEndMarker, 2) != 2) return false;
  toss.size += 2;
  return true;
}

int IoFailure(PacketToss& toss) {
  toss.file.reset();
  LogMessage(toss.run.log, Format("    ! IO failed on %s", toss.path.c_str()));
  return kTossIoFailure;
}

// The buffer-walking part of a packet toss.
class PacketReader {
 public:
  explicit PacketReader(PacketToss& toss) : toss_(toss), run_(toss.run) {}

  // Walks the packet from `start` (a message start).
  int run(int64_t start = kPacketHeaderSize);

 private:
  enum class Step { Continue, Finished, Grunged, IoFailure };

  // Makes the buffer the (up to) 17280 bytes at `position`. Nothing is read
  // beyond its end: the bytes after it in the window are the file's next
  // ones, not a message's.
  bool fill(int64_t position);
  // Makes the read-ahead window hold the 17280 bytes at `position`, or all
  // that the file has from there.
  bool loadWindow(int64_t position);
  Step walkBuffer(int64_t& next);
  Step tooBig(const PackedMessageView& message, int64_t& next);
  bool atEnd(int64_t next) const { return readReachedEnd_ || toss_.size - next <= kEndSlack; }
  void writeBad(const void* bytes, size_t count);

  PacketToss& toss_;
  RunState& run_;
  // The packet is read ahead in a window of several buffers, so that each
  // buffer, which starts again at the first message the last one cut, costs
  // neither a seek nor a read of its own. The toss edits a message's text in
  // place, within that message; the window keeps only bytes after it.
  // Its bytes are read before they are looked at: it is not cleared.
  std::unique_ptr<char[]> window_ = std::make_unique_for_overwrite<char[]>(kPacketWindowSize);
  char* buffer_ = window_.get();  // in the window
  int64_t position_ = 0;  // file position of the buffer
  size_t length_ = 0;     // bytes of the file in it
  bool readReachedEnd_ = false;
  std::unique_ptr<File> bad_;

  int64_t windowStart_ = 0;     // file position of window_[0]
  size_t windowLength_ = 0;     // bytes held
  bool windowAtEnd_ = false;    // the window reaches the end of the file
  int64_t filePosition_ = -1;   // of the packet file; -1 unknown
};

bool PacketReader::loadWindow(int64_t position) {
  const int64_t end = windowStart_ + static_cast<int64_t>(windowLength_);
  const bool inside = position >= windowStart_ && position <= end;
  if (inside && (windowAtEnd_ || end - position >= static_cast<int64_t>(kPacketReadSize))) return true;
  // What the window holds from `position` on stays; the rest is read after it.
  size_t kept = 0;
  if (inside) {
    kept = static_cast<size_t>(end - position);
    std::memmove(window_.get(), window_.get() + (position - windowStart_), kept);
  }
  windowStart_ = position;
  windowLength_ = kept;
  windowAtEnd_ = false;
  const int64_t from = position + static_cast<int64_t>(kept);
  if (filePosition_ != from) {
    filePosition_ = -1;
    if (!toss_.file->seek(from)) return false;
    filePosition_ = from;
  }
  while (windowLength_ < kPacketWindowSize) {
    long got = toss_.file->read(window_.get() + windowLength_, kPacketWindowSize - windowLength_);
    if (got < 0) {
      filePosition_ = -1;
      return false;
    }
    if (got == 0) {
      windowAtEnd_ = true;
      break;
    }
    windowLength_ += static_cast<size_t>(got);
    filePosition_ += got;
  }
  return true;
}

bool PacketReader::fill(int64_t position) {
  position_ = position;
  length_ = 0;
  buffer_ = window_.get();
  if (!loadWindow(position)) return false;
  const size_t offset = static_cast<size_t>(position - windowStart_);
  buffer_ = window_.get() + offset;
  length_ = std::min(kPacketReadSize, windowLength_ - offset);
  readReachedEnd_ = position_ + static_cast<int64_t>(length_) >= toss_.size;
  return true;
}

int PacketReader::run(int64_t start) {
  int64_t next = start;
  Step step = Step::Continue;
  while (step == Step::Continue && next < toss_.size) {
    if (!fill(next)) {
      step = Step::IoFailure;
      break;
    }
    if (length_ == 0) break;
    step = walkBuffer(next);
    CheckBreak(run_);
  }
  toss_.file.reset();
  // Every copy of the packet's messages is written and confirmed before
  // the packet can go.
  if (!run_.exportStore.empty()) FlushPacketQueue(run_);
  SaveDupeArea(run_);
  int result = kTossOk;
  switch (step) {
    case Step::Grunged:
      result = kTossGrunged;
      break;
    case Step::IoFailure:
      LogMessage(run_.log, Format("    ! IO failed on %s", toss_.path.c_str()));
      result = kTossIoFailure;
      break;
    default:
      // Keep a packet whose messages could not all be stored.
      if (toss_.storeFailed) result = kTossIoFailure;
      break;
  }
  JournalPacketDone(run_, result);
  return result;
}

PacketReader::Step PacketReader::walkBuffer(int64_t& next) {
  const char* dataEnd = buffer_ + length_;
  char* at = buffer_;
  bool heldComplete = false;
  PackedMessageView message;
  for (;;) {
    if (!ReadPackedMessage(at, dataEnd, message)) break;
    if (message.fixed.messageType != kPackedMessageType) {
      toss_.file.reset();
      SaveDupeArea(run_);
      const int64_t offset = position_ + (at - buffer_);
      LogMessage(run_.log, Format("! Grunged Bundle, ofs=%ld (0x%x)", static_cast<long>(static_cast<int32_t>(offset)),
                              static_cast<unsigned>(offset & 0xFFFF)));
      return Step::Grunged;
    }
    if (!message.complete()) break;
    heldComplete = true;
    message.fixed.attribute &= 0x77FF;  // FileUpdateReq and FileRequest never travel
    message.fixed.attribute &= 0xFE13;
    char* text = buffer_ + (message.text - buffer_);
    char* following = buffer_ + (message.end - buffer_);
    run_.journal.offset = static_cast<uint32_t>(position_ + (at - buffer_));
    TossPackedMessage(toss_, message, text);
    at = following;
  }

  if (heldComplete) {
    next = position_ + (at - buffer_);
    return atEnd(next) ? Step::Finished : Step::Continue;
  }
  // Too short to hold a fixed part and a date: the packet's tail, not a message.
  if (readReachedEnd_ && dataEnd - at <= static_cast<std::ptrdiff_t>(kPackedFixedSize)) {
    return Step::Finished;
  }
  ReadPackedMessage(at, dataEnd, message);
  return tooBig(message, next);
}

void PacketReader::writeBad(const void* bytes, size_t count) {
  if (!bad_ || count == 0) return;
  if (bad_->write(bytes, count) != static_cast<long>(count)) DiskFullExit(run_);
}

// A message larger than a buffer: its header and the text, piece by piece,
// go to the first bad-message directory (or nowhere); it is not tossed.
PacketReader::Step PacketReader::tooBig(const PackedMessageView& message, int64_t& next) {
  MsgHeader header;
  BuildStoredHeader(run_, message, header);
  Progress(run_.log, Format("%s #%04lu: ", toss_.name.c_str(), static_cast<unsigned long>(toss_.count)));
  const bool haveBad = run_.cfg.messageDirs.size() > 1 && !run_.cfg.messageDirs[1].empty();
  run_.host.print(Format("Message too big -=> %s\n", haveBad ? "Bad_Msgs " : "Skipping\r\n"));

  if (haveBad) {
    const std::string& directory = run_.cfg.messageDirs[1];
    uint16_t& counter = run_.cfg.badMsgsNextMsg;
    if (counter == 0) counter = NextMessageNumber(run_.host, directory);
    run_.host.print(Format("#%04u\n", static_cast<unsigned>(counter)));
    // A number already taken (by another program) is stepped over.
    std::string file;
    for (int tried = 0; tried < kMaxTakenNumbers && !bad_; ++tried) {
      file = MessageFileName(run_.log.pathForm, directory, counter);
      ++counter;
      bad_ = run_.host.open(file, OpenMode::CreateNew);
      if (!bad_ && !run_.host.exists(file)) break;
    }
    if (!bad_) {
      LogMessage(run_.log, "!Error: Can't create message");
      LogSystemError(run_.log, file);
      toss_.storeFailed = true;
    } else {
      uint8_t encoded[kMsgHeaderSize];
      EncodeMsgHeader(header, encoded);
      writeBad(encoded, kMsgHeaderSize);
      if (message.text != nullptr) {
        writeBad(message.text, static_cast<size_t>(buffer_ + length_ - message.text));
      }
    }
  }

  for (;;) {
    if (!fill(position_ + static_cast<int64_t>(length_))) return Step::IoFailure;
    if (length_ == 0) {
      writeBad("", 1);
      if (bad_ && !bad_->close()) DiskFullExit(run_);
      bad_.reset();
      return Step::Finished;
    }
    const char* dataEnd = buffer_ + length_;
    const char* after = NextPackedString(buffer_, dataEnd);
    writeBad(buffer_, static_cast<size_t>((after ? after - 1 : dataEnd) - buffer_));
    if (after == nullptr) continue;
    writeBad("", 1);
    if (bad_ && !bad_->close()) DiskFullExit(run_);
    bad_.reset();
    // The messages after it in this buffer are still to be read, even when
    // this read reached the end of the file.
    next = position_ + (after - buffer_);
    return toss_.size - next <= kEndSlack ? Step::Finished : Step::Continue;
  }
}

// Resumes the packet an earlier run was tossing when it ended: the
// duplicate keys its journal holds are put back and the messages before
// the last checkpoint are passed over; those after it are settled as they
// come (StoreMessage). A packet it had finished gets the result it had.
int ResumePacket(PacketToss& toss, PacketReader& reader) {
  RunState& run = toss.run;
  const JournalRecords& earlier = run.journal.earlier;
  LogMessage(run.log, Format("!Resuming '%s', whose toss an earlier run did not finish", toss.path.c_str()));
  ReplayJournalKeys(run, earlier.keys);
  if (earlier.done) {
    toss.file.reset();
    SaveDupeArea(run);
    return earlier.result;
  }
  int64_t start = kPacketHeaderSize;
  if (earlier.checkpoint && earlier.offset >= kPacketHeaderSize && earlier.offset < toss.size) start = earlier.offset;
  toss.storeFailed = earlier.failed;
  return reader.run(start);
}

}  // namespace

void ReplayJournalKeys(RunState& run, const std::vector<JournalKey>& keys) {
  const std::string* lastTag = nullptr;
  bool usable = false;
  for (const JournalKey& key : keys) {
    if (key.tag.empty()) continue;
    if (!lastTag || key.tag != *lastTag) {
      lastTag = &key.tag;
      usable = ActivateArea(run, key.tag, -1) == 0 && run.areas.current.index >= 0;
    }
    if (!usable) continue;
    CheckAndAddDupe(run.dupes, false, key.key);
    ConfirmPendingDupe(run.dupes);
  }
}

int TossPacket(RunState& run, std::string_view directory, std::string_view name) {
  PacketToss toss(run);
  toss.name = name;
  toss.path = JoinPath(run.log.pathForm,
                       directory.substr(0, std::min(directory.size(), kMaxPathDirectory)), name);

  toss.file = run.host.open(toss.path, OpenMode::ReadWritePlain);
  uint8_t head[kPacketHeaderSize];
  long got = toss.file ? toss.file->read(head, kPacketHeaderSize) : -1;
  if (!toss.file || got < static_cast<long>(kPacketHeaderSize)) {
    const int64_t length = toss.file ? toss.file->size() : -1;
    if (!toss.file || length >= static_cast<int64_t>(kPacketHeaderSize)) return IoFailure(toss);
    toss.file.reset();
    run.host.print(Format("'%s' %lub...", toss.path.c_str(), static_cast<unsigned long>(length)));
    return kTossEmpty;
  }
  DecodePacketHeader(head, toss.header);
  toss.size = toss.file->size();
  LogHeaderLine(toss);

  PacketHeader& h = toss.header;
  if (h.origZone == 0) h.origZone = static_cast<uint16_t>(run.cfg.primaryZone);
  if (h.destZone == 0) h.destZone = static_cast<uint16_t>(run.cfg.primaryZone);

  if (!RepairEndMarker(toss)) return IoFailure(toss);
  if (toss.size <= kNullPacketSize) {
    toss.file.reset();
    LogMessage(run.log, "    # NULL bundle, deleting.");
    return kTossEmpty;
  }
  run.host.print(Format("\nTossing mail bundle '%s' from %d:%d/%d...\n", toss.path.c_str(),
                        Signed(h.origZone), Signed(h.origNet), Signed(h.origNode)));

  const NetAddress destination{toss.destZone(), static_cast<int16_t>(h.destNet),
                               static_cast<int16_t>(h.destNode), 0};
  const NetAddress origin{toss.origZone(), static_cast<int16_t>(h.origNet),
                          static_cast<int16_t>(h.origNode), 0};
  if (!IsOurAddress(run.cfg, destination.zone, destination.net, destination.node)) {
    if (ForwardPacket(run, toss.path, destination, static_cast<uint32_t>(toss.size), origin) == 0) {
      toss.file.reset();
      return kTossOk;
    }
    toss.notForUs = true;
  } else if (run.cfg.secure &&
             !CheckPacketPassword(run, origin.zone, origin.net, origin.node, h.password)) {
    toss.file.reset();
    LogMessage(run.log, "    # Bad bundle password");
    return kTossBadPassword;
  }

  // The journal follows this packet from here; one an earlier run left of
  // this same packet is resumed.
  const JournalPacket journalled{std::string(directory), std::string(name), static_cast<uint32_t>(toss.size),
                                 Crc16Upper(0, std::string_view(reinterpret_cast<const char*>(head), sizeof head))};
  const bool resuming = run.journal.file && run.journal.recorded == journalled;
  // The copies of earlier messages are written first: the packet's writes
  // are its own.
  if (!run.exportStore.empty()) FlushPacketQueue(run);
  BeginJournalPacket(run, journalled);
  BeginOutboundPacket(run, journalled);
  PacketReader reader(toss);
  return resuming ? ResumePacket(toss, reader) : reader.run();
}

}  // namespace ek
