// A packet is added to an ARCmail bundle in private, so that a run ended at
// any moment leaves the bundle whole, holding the packet once or not at
// all, and the packet itself still waiting when the bundle does not hold it:
//
//   1. the change is recorded (pack_journal.h); the packet is renamed into
//      "EKPACK.TMP" in the bundle's directory under a unique .PKT name
//   2. the bundle, when it exists, is copied there; the archiver runs there
//      on the two bare names, so whatever it leaves behind stays there too
//   3. the archiver failed, or the copy does not show the packet
//      (AddToBundle): the copy goes and the packet is named back; it stored
//      the packet: the packet is deleted (unless the archiver moved it),
//      then the copy takes the bundle's place
//   4. the work directory is removed and the record taken back.
//
// A packet on another file system than the bundle cannot be renamed there:
// it is copied into the work directory instead (recorded as such) and
// stays at its place until the archiver has stored it; then it is deleted
// there, and its copy goes with the work directory.
//
// The next run finds the record (UndoPrivatePack): a packet still in the
// work directory is named back (a copied one still at its place: its copy
// goes); a copy of the bundle without the packet beside it (without the
// packet at its place) is the bundle the archiver completed and takes the
// bundle's place.
#pragma once

#include <string>

#include "base/net_address.h"

namespace ek {

struct RunState;
struct PackRecord;

enum class PackOutcome {
  Stored,     // the bundle holds the packet; the packet is gone
  Failed,     // the archiver failed: the packet is back under its name
  NotStarted  // logged: a rename, copy or record failed; the packet stays
};

PackOutcome AddPacketInPrivate(RunState& run, const std::string& packetPath, const std::string& bundle,
                               const NetAddress& destination);

// Puts in order what an earlier run left of a packet's addition.
void UndoPrivatePack(RunState& run, const PackRecord& record);

}  // namespace ek
