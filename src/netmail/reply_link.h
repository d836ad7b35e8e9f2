// Threading the messages of area directories into reply chains: messages
// whose subjects are the same once one leading "re: " is removed are chained
// in ascending message number through the replyTo and nextReply words of
// their headers. Only those words (and the attribute word between them,
// rewritten as read) are written; texts are never touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

class Host;
struct RunState;

enum : uint8_t { kThreadRead = 1, kThreadChanged = 4 };

struct ThreadRecord {
  uint16_t number = 0;       // from the file name
  uint16_t subjectHash = 0;  // SubjectHash of the subject
  uint16_t replyTo = 0;      // header words, as read and then as linked
  uint16_t attribute = 0;
  uint16_t nextReply = 0;
  uint8_t state = 0;         // kThreadRead, or kThreadChanged once a link moved
  std::string fileName;      // as found on disk: the file written back
};

using ThreadRecordList = std::vector<ThreadRecord>;

// The areas whose tags stand in the -f file. A missing file ends the run
// with exit code 2.
void LinkListedAreas(RunState& run);

// Every area from the second one on; in a run that also tosses or scans,
// only those the run report marked as having had mail tossed into them.
void LinkAllAreas(RunState& run);

// The area of that tag (case ignored), from the second area on; with -d the
// console says when there is none.
void LinkAreaByTag(RunState& run, std::string_view tag);

// Enters the directory (and its drive), links its messages and enters the
// directory it came from again. 1 after a complete relink, 0 when entering
// or leaving a directory failed.
int RelinkDirectory(RunState& run, std::string_view directory, std::string_view tag,
                    ThreadRecordList& records);

// CRC of a subject (the bytes up to its NUL) with leading spaces and one
// leading "re: " (any case, with the spaces after it) left out.
uint16_t SubjectHash(std::string_view subject);

// The messages of the current directory (numbers 2 and above, readable
// headers), sorted by subject hash and then by number.
void CollectThreadRecords(Host& host, ThreadRecordList& records);

// Sets the chain links of sorted records; marks the records whose replyTo or
// nextReply changed.
void LinkThreadRecords(ThreadRecordList& records);

// Writes replyTo, attribute and nextReply of every changed record back into
// its file (from the last record to the first); a file that cannot be opened
// keeps its old links.
void WriteThreadLinks(Host& host, const ThreadRecordList& records);

}  // namespace ek
