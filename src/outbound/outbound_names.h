// Names in the outbound directory: the directory of a node, packet, flow,
// request and held-back file names, and the busy flag of a node. Net and
// node are written as four lowercase hexadecimal digits each, extensions in
// upper case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/net_address.h"
#include "base/path_text.h"

namespace ek {

struct Config;
class Host;

// The outbound directory of a node: the first outbound area (in file order)
// with a pattern matching the node, else the last area; its path when its
// zone is the node's zone, else "<path>.%03x" with the node's zone
// (C:\Outbound and zone 10 give C:\Outbound.00a). Needs at least one
// outbound area. A copy, not a shared buffer.
std::string OutboundDirectory(const Config& cfg, int16_t zone, int16_t net, int16_t node);

// "%04x%04x" of net and node.
std::string NodeBaseName(int16_t net, int16_t node);
// "00a1000f.OUT", ".CUT", ".HUT", ".DUT" for the flavour.
std::string PacketFileName(int16_t net, int16_t node, char flavour);
// "00a1000f.FLO", ".CLO", ".HLO", ".DLO" for the flavour.
std::string FlowFileName(int16_t net, int16_t node, char flavour);
// "00a1000f.REQ".
std::string RequestFileName(int16_t net, int16_t node);

// The outbound directory of the node and the name, joined as the node's
// path form says ("\" or "/").
std::string OutboundFilePath(const Config& cfg, PathForm form, const NetAddress& node,
                             std::string_view name);

// The held-back form of a name or path: the extension becomes "N", its first
// and its last letter (x.CLO gives x.NCO, x.OUT gives x.NOT). A name whose
// extension is not three characters is returned as it is.
std::string LeftName(std::string_view name);
// The reverse: the second letter, "U" when the last letter is "T" and "L"
// otherwise, and the last letter (x.NCO gives x.CLO, x.NOT gives x.OUT).
std::string UnleftName(std::string_view name);

// "<flags>\%04x%04x.%03x" (net, node, zone; joined as the node's path form
// says); empty without a flags directory.
std::string BusyFlagPath(const Config& cfg, PathForm form, int16_t zone, int16_t net,
                         int16_t node);

// Puts "C", "H", "D" and "N" in turn in the flavour position of a packet
// path (third character from the end) and keeps the first for which a file
// exists; keeps the path as it was when none does.
void PreferExistingFlavour(Host& host, std::string& packetPath);

}  // namespace ek
