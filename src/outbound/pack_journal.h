// The record of the outbound change in hand ("EKPACK.JNL" in the directory
// the run started in), so that a run that ends early (killed, a full disk)
// leaves the next one what it needs to put the outbound back in order:
// every packet and flow line once in what is to be sent, nothing torn.
//
// A change that cannot be done by one rename is recorded before it starts
// and the record is taken back once it is done:
//   append  a file appended onto another (a packet merged onto a packet, a
//           flow file's lines onto another flow file): the target's length
//           before. While the source is still there the append is undone
//           (the target cut back) and the source stays for a later run.
//   bundle  a packet added to an ARCmail bundle in private (private_pack.h):
//           the packet's place, the work directory and the bundle. While
//           the packet is in the work directory the archiver's work is
//           thrown away and the packet put back; once it has gone, the
//           bundle the archiver made replaces the old one.
//   copy    the same addition for a packet on another file system than the
//           bundle, which is copied into the work directory instead: it
//           stays at its place until the bundle has taken it. Written above
//           the bundle record once the rename has failed. While the packet
//           is at its place the work is thrown away; once it has gone, the
//           bundle the archiver made replaces the old one.
//   attach  a packet renamed to be sent by a file-attach message: named
//           back when the message may not have been written.
//   netmail a netmail message of a folder written onto its packet (or its
//           lines onto a request file): the message file, the target and
//           the target's length before. While the message is neither
//           marked Sent nor deleted, the target is cut back, so that the
//           message is sent once, by a later run (netmail_record.h).
// Records stack (an append made while a bundle is in hand lies above it);
// each is one line, written in one go, so a line cut short by the end of a
// run names a change that had not begun. Fields are separated by tabs,
// "%", tab, CR and LF in them written as "%" and two hex digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

struct RunState;

struct PackRecord {
  enum class Kind : char { Append = 'A', Bundle = 'B', BundleCopy = 'C', Attach = 'M', Netmail = 'N' };
  Kind kind = Kind::Append;
  std::string from;    // append: the source; bundle, copy, attach: the packet's own path;
                       // netmail: the message file
  std::string to;      // append, netmail: the target; bundle, copy: the bundle; attach: the
                       // packet's new path
  std::string work;    // bundle, copy: the work directory
  std::string member;  // bundle, copy: the packet's name there
  int64_t length = 0;  // append, netmail: the target's length before; -1 when the
                       // append made it
  bool operator==(const PackRecord&) const = default;
};

// One line of the journal, line end included.
std::string EncodePackRecord(const PackRecord& record);

// The whole lines of a journal's text that read as records, in the order
// written; `refused` counts the other lines (a cut-short last line is not
// counted).
std::vector<PackRecord> DecodePackJournal(std::string_view text, int* refused = nullptr);

// Records a change before it begins. False (logged) when the record could
// not be written: the caller then leaves the change undone. `mark` is what
// EndPackRecord takes back to.
bool BeginPackRecord(RunState& run, const PackRecord& record, int64_t& mark);

// The change recorded at `mark` is done: its record goes (with the journal,
// when it was the first).
void EndPackRecord(RunState& run, int64_t mark);

// The journal's host path, fixed at the first use.
const std::string& PackJournalPath(RunState& run);

}  // namespace ek
