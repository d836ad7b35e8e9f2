// Run-wide state of the echomail export: what lives from one exported
// message to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/net_address.h"
#include "base/seen_by_lists.h"
#include "platform/host.h"

namespace ek {

// A write back of a scanned message that waits (see rewrites below).
struct ScannedRewrite {
  std::unique_ptr<File> file;  // none while the scan still has it open
  int64_t at = 0;
  std::string bytes;
  int64_t cutTo = -1;  // the new length, when the file must be cut
};

struct EchoExportState {
  // Links added to SEEN-BY plus zonegate and tiny-SEEN-BY copies queued,
  // since the start of the run or the last pack for max_msgs.
  uint32_t forwarded = 0;
  // Set while the scan exports the current area's local messages.
  bool scanning = false;
  // max_msgs was reached in a scan without PACK: the run ends (code 5)
  // once the scan is done with the message in hand.
  bool scanStops = false;
  // The scan added a tear and an origin line to the current message.
  bool originAdded = false;
  // The scanned message's file, open for reading and writing, and its length
  // when it was read.
  std::unique_ptr<File> scannedFile;
  int64_t scannedFileSize = 0;
  // The scanned message's path and number, its bytes as read, and the
  // length of its text then (up to its first NUL).
  std::string scannedPath;
  uint16_t scannedNumber = 0;
  std::string_view scannedBytes;
  size_t scannedTextLength = 0;
  // Writes back of scanned messages waiting for the outbound progress
  // record to hold what they replace (see RewriteScannedMessage): the
  // current message's, and those the scan is done with, kept with their
  // files.
  std::optional<ScannedRewrite> rewrite;
  std::vector<ScannedRewrite> rewrites;
  // The room of written-back messages, given to the next ones.
  std::vector<std::string> spareRewriteBytes;
  // The scanned message's bytes as read and its text, in room kept from one
  // message to the next; the first `scannedTextSame` bytes of the text are
  // those it had when read.
  std::string scanBuffer;
  std::string scanText;
  size_t scannedTextSame = 0;
  // The message in hand is tossed from a message folder: the file it lies
  // in, its size and its header as read. It leaves the folder once its
  // store and copies are confirmed: no flush confirms the writes while it
  // is in hand, and its export names it for deletion before it ends.
  struct FolderSource {
    std::string path;
    int64_t size = 0;
    std::string header;
  };
  std::optional<FolderSource> folderSource;
  // The origin text and address last chosen for a message without origin
  // line, and the area directory they were chosen for: the directory's
  // origin file is looked for once, not for every message.
  struct ChosenOrigin {
    std::string directory;
    std::string text;
    NetAddress address;
    std::string addressText;  // as the origin line shows it
  };
  std::optional<ChosenOrigin> origin;
  // The SEEN-BY and PATH lists of the message in hand, its packed head and
  // its SEEN-BY and PATH lines
  // as queued (trailer: without the point network's entries when it has
  // one), kept for their room from one message to the next.
  SeenByPath lists;
  std::string head;
  std::string trailer;
  std::string fullTrailer;
  // Destination table index of each link of the current area (-1 when it is
  // not in the table), as last looked up.
  std::vector<int> linkDestinations;
};

}  // namespace ek
