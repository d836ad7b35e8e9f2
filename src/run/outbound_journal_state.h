// What the run keeps of its outbound progress record ("EKOUT.JNL", see
// outbound/outbound_journal.h) and of the copies an earlier run may have
// lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "run/toss_journal.h"

namespace ek {

struct RunState;

struct OutboundJournalState {
  std::string path;            // host path, fixed at the first use
  std::unique_ptr<File> file;  // open while it has records
  int64_t end = 0;             // its length: where the next records go
  std::string body;            // room for the body of a record being made
  // Writes are recorded that are not yet confirmed whole: the packets
  // recorded so far (as the host was given them).
  bool unitOpen = false;
  std::vector<std::string> listed;
  std::string unwritten;  // records of scanned messages not yet written
  // Folder messages tossed, deleted at the next confirmation.
  std::vector<std::string> toDelete;
  // A message folder is being tossed: the duplicate keys of its messages
  // are saved only once their stores are confirmed (not on a stop for a
  // full disk, after which the next run undoes those stores and tosses
  // the messages again).
  bool folderPass = false;
  // Set while the stores of the run are recorded before their files are
  // made (the toss of a message folder): given the directory, the number
  // the store tries first and the file's bytes; false when the record
  // could not be written.
  bool (*beforeStore)(RunState& run, std::string_view directory, uint16_t number,
                      std::string_view bytes) = nullptr;

  // The last confirmed record of an earlier run named this toss packet:
  // the messages before `earlierBelow` had all their copies written.
  bool haveEarlier = false;
  JournalPacket earlierPacket;
  uint32_t earlierBelow = 0;

  // The toss packet in hand: every message before `below` is handled, and
  // has all its copies written once the open writes are confirmed.
  uint32_t below = 0;
};

}  // namespace ek
