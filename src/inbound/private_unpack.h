// A bundle is unpacked in private: into a fresh directory of its own below
// the current directory (so on the same file system), never among the
// node's files. Only the packets that came out are moved into the current
// directory, where they are tossed; whatever else the bundle held goes with
// the directory.
//
//   EKUNPACK.nnn\          the bundle's directory (first free nnn)
//   EKUNPACK.nnn\OUT\      where the unpacker runs
//   EKUNPACK.nnn\STATE     written once the unpacker has ended: the bundle,
//                          the unpacker's result, the packets found
//
// A run that ends before the directory is gone (a kill, a full disk) leaves
// it for the next one: without STATE the unpack never ended and the bundle,
// still in the inbound, is unpacked again; with STATE the packets still in
// OUT are moved out and the bundle is finished as the first run would have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_time.h"

namespace ek {

struct RunState;

struct PrivateUnpack {
  std::string directory;  // EKUNPACK.nnn in the current directory
  std::string bundle;     // the bundle's path, as the log shows it
  uint32_t size = 0;      // the bundle's size and stamp when it was unpacked
  DosStamp stamp;
  int result = 0;   // UnpackArchive's result
  int packets = 0;  // packets found in OUT
};

// The unpacker's directory of an unpack.
std::string UnpackOutDirectory(const RunState& run, const PrivateUnpack& unpack);

// Makes a fresh EKUNPACK.nnn with its OUT directory. False (logged) when
// none can be made.
bool MakePrivateUnpack(RunState& run, PrivateUnpack& unpack);

// Counts the packets in OUT and writes STATE (whole or not at all). False
// when it could not be written: the run stops as on a full disk.
bool RecordUnpackEnd(RunState& run, PrivateUnpack& unpack);

// Moves the packets of OUT into the current directory, each under its own
// name or, when that is taken, a fresh one; never replacing a file.
void MovePacketsOut(RunState& run, const PrivateUnpack& unpack);

// Removes the directory with all it holds (logged when something stays).
void RemovePrivateUnpack(RunState& run, const PrivateUnpack& unpack);

// The unpacks an earlier run left in the current directory whose unpacker
// had ended (with STATE); those without STATE are removed here.
std::vector<PrivateUnpack> LeftOverUnpacks(RunState& run);

}  // namespace ek
