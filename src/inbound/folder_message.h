// The working state of a message folder pass and of the message it handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/net_address.h"
#include "msgbase/msg_header.h"
#include "netmail/point_mapping.h"
#include "platform/host.h"

namespace ek {

struct RunState;

// Message numbers a pass handles at most, replies included.
constexpr size_t kFolderCapacity = 1024;

// Bytes of text read with the header: enough to see an area line.
constexpr size_t kFolderHeadText = 65;

struct FolderPass {
  FolderPass(RunState& r, std::string_view path) : run(r), folder(path) {}

  RunState& run;
  std::string folder;
  std::vector<uint16_t> numbers;  // listed, then automatic replies
  bool packing = false;           // packing behaviour (else tossing only)
  bool haveLastTag = false;
  std::string lastTag;
  int lastStatus = 0;
  DosStamp today;
};

struct FolderMessage {
  uint16_t number = 0;
  std::string path;
  std::unique_ptr<File> file;  // open for reading and writing
  MsgHeader header;
  std::string headerBytes;     // the header as read
  std::string head;            // the first bytes of the text, up to a NUL
  bool haveText = false;       // `text` holds the whole text
  std::string text;
  NetAddress destination;
  NetAddress origin;
  char flavour = 0;            // 0: from the attributes
  int point = -1;              // point found by point mapping
  bool changed = false;        // the text is rewritten after sending
  PointMapLines lines;
};

// Echomail for this system lying in the folder: tossed into its area and
// deleted from the folder, or left where it is.
void TossFolderEchomail(FolderPass& pass, FolderMessage& message);

// Writes the copies of the folder messages tossed so far and confirms their
// stores and copies in the outbound progress record, which deletes them
// from their folder.
void ConfirmFolderTosses(RunState& run);

// Transit mail: true when it may be forwarded. Adds the Via line, sets
// KillSent as the settings say and, for the forward lists' "file" entries,
// points a file attach at the file in an inbound directory.
bool DecideForwarding(FolderPass& pass, FolderMessage& message);

// Netmail for this system that waits for a sysop who is away: stamps its
// arrival, and once it waited the configured days writes one reply.
void AnswerWhileAway(FolderPass& pass, FolderMessage& message);

// Writes the header back over the first 190 bytes of the message file.
void RewriteHeader(RunState& run, FolderMessage& message);

// Whether a text (after one leading 0x01 byte) begins with an area line.
bool BeginsWithAreaLine(std::string_view text);

}  // namespace ek
