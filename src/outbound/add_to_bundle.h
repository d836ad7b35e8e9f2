// Adding one packet to an ARCmail bundle with the configured archiver.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/net_address.h"

namespace ek {

struct RunState;

// The archiver ended with 0 but the bundle does not hold the packet.
constexpr int kArchiverStoredNothing = 0x600;

// Runs the archiver of the destination (its `pack` entry, else the first
// `define_packer`) on the bundle and the packet: started directly under
// `swap` 0, through the command runner otherwise. Both names are handed
// over as host paths, each one argument (or quoted for the shell); a
// packet name without a directory part stays bare, so the archive member
// carries no path.
//
// `bundleHostPath`, when given, is the bundle's host path as it was taken
// before the caller made the packet's directory current: a bundle path
// relative to the current directory names another file afterwards.
// `originalHostPath`, when given, is a file of the bundle's bytes that the
// archiver leaves alone (the archiver works on a copy): the bundle is
// compared with it afterwards, and read only when its size did not change.
//
// Returns the archiver's result: 0 when it stored the packet, anything else
// when it failed or could not be started. An archiver that ends with 0 has
// stored the packet only when the bundle shows it: made where there was
// none, or other bytes than before, and not empty. When it does not, that
// is logged and kArchiverStoredNothing returned. The packet is never
// touched here; the caller deletes it on 0 only.
int AddToBundle(RunState& run, std::string_view bundlePath, std::string_view packetName,
                const NetAddress& destination, uint32_t packetSize, std::string_view bundleHostPath = {},
                std::string_view originalHostPath = {});

}  // namespace ek
