// Tossing one inbound packet: header checks, the buffered reading loop, and
// filing every message it carries into the netmail, area, bad-message or
// duplicate directory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "msgbase/packed_message.h"
#include "msgbase/msg_header.h"
#include "platform/host.h"
#include "run/toss_journal.h"

namespace ek {

struct RunState;

// Result codes of TossPacket.
enum : int {
  kTossOk = 0,           // tossed or forwarded: the caller deletes the file
  kTossGrunged = 1,      // corrupt message header: moved aside as BAD_BNDL
  kTossEmpty = 2,        // empty or too short: deleted
  kTossIoFailure = 3,    // input/output failure: moved aside as BAD_BNDL
  kTossBadPassword = 4,  // moved aside as SEC_BNDL
};

// Bytes of a packet taken as one buffer: a message that begins in a buffer
// and does not end in it is read again from its start with the next buffer,
// or is too big when it began the buffer. Strings are read only as far as
// the buffer's bytes of the file.
constexpr size_t kPacketReadSize = 17280;

// Tosses directory\name. A packet whose messages could not all be stored
// (a message file that could not be created) is reported as an input/output
// failure, so that it is kept rather than deleted.
int TossPacket(RunState& run, std::string_view directory, std::string_view name);

// The stored header of a packed message: names, subject and date cut to
// their fields (strings missing from the view stay empty), the fixed part's
// words, the date parsed (its packed pair returned for the duplicate key);
// dateWritten kept and dateArrived set to now under opus_date, otherwise
// dateWritten cleared.
DosStamp BuildStoredHeader(RunState& run, const PackedMessageView& message, MsgHeader& header);

// Puts the duplicate keys a journal holds back into the database (keys it
// holds already stay once), through their areas.
void ReplayJournalKeys(RunState& run, const std::vector<JournalKey>& keys);

// True when zone:net/node is listed by routethru.
bool IsRouteThruNode(const RunState& run, int16_t zone, int16_t net, int16_t node);

}  // namespace ek
