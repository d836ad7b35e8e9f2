/*
 * Builds the names a node has in the outbound as plain text; only PreferExistingFlavour asks the
 * host whether a file exists. NodeBaseName turns net and node into one eight-digit stem, and the
 * packet, flow, request and busy flag names each add an extension to it. OutboundFilePath joins
 * such a name to the directory OutboundDirectory picks from the configured areas. Nothing is kept
 * between calls.
 */
#include "outbound/outbound_names.h"

#include "base/format.h"
#include "config/config.h"
#include "outbound/flavour.h"
#include "platform/host.h"

namespace ek {

namespace {

// A wildcard net matches before the node is looked at, so the pattern's node has no effect then.
// The zone has no wildcard here and must be equal.
bool PatternMatches(const NodePattern& pattern, int16_t zone, int16_t net, int16_t node) {
  if (pattern.zone != zone) return false;
  if (pattern.net == kAllNumbers) return true;
  return pattern.net == net && (pattern.node == node || pattern.node == kAllNumbers);
}

const OutboundArea& ChooseOutboundArea(const Config& cfg, int16_t zone, int16_t net, int16_t node) {
  for (const OutboundArea& area : cfg.outbound) {
    for (const NodePattern& pattern : area.nodes) {
      if (PatternMatches(pattern, zone, net, node)) return area;
    }
  }
  // back() needs a non-empty list, which OutboundDirectory checks before it calls here.
  return cfg.outbound.back();
}

// A name with its three-letter extension replaced; unchanged when the text
// does not end in "." and three characters.
std::string WithExtension(std::string_view name, char a, char b, char c) {
  std::string out(name);
  const size_t n = out.size();
  if (n < 4 || out[n - 4] != '.') return out;
  out[n - 3] = a;
  out[n - 2] = b;
  out[n - 1] = c;
  return out;
}

bool ThreeLetterExtension(std::string_view name) {
  const size_t n = name.size();
  return n >= 4 && name[n - 4] == '.';
}

}  // namespace

std::string OutboundDirectory(const Config& cfg, int16_t zone, int16_t net, int16_t node) {
  if (cfg.outbound.empty()) return {};
  const OutboundArea& area = ChooseOutboundArea(cfg, zone, net, node);
  if (area.zone == zone) return area.directory;
  // The cast to 16 bits keeps a negative zone from being sign-extended: -1 gives ".ffff", not
  // ".ffffffff".
  return Format("%s.%03x", area.directory.c_str(), static_cast<unsigned>(static_cast<uint16_t>(zone)));
}

std::string NodeBaseName(int16_t net, int16_t node) {
  // "%04x%04x", spelt out: the writer asks for a name with every flush.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name(8, '0');
  const uint16_t words[2] = {static_cast<uint16_t>(net), static_cast<uint16_t>(node)};
  for (size_t w = 0; w < 2; ++w) {
    // The shifts run 12, 8, 4, 0, highest digit first: net 161 (0x00a1) fills places 0 to 3 with
    // "00a1", node 15 places 4 to 7 with "000f".
    for (size_t i = 0; i < 4; ++i) name[w * 4 + i] = kDigits[(words[w] >> (12 - 4 * i)) & 0xF];
  }
  return name;
}

std::string PacketFileName(int16_t net, int16_t node, char flavour) {
  std::string name = NodeBaseName(net, node);
  name += '.';
  name += PacketLetter(flavour);
  name += "UT";
  return name;
}

std::string FlowFileName(int16_t net, int16_t node, char flavour) {
  return NodeBaseName(net, node) + Format(".%cLO", flavour);
}

std::string RequestFileName(int16_t net, int16_t node) { return NodeBaseName(net, node) + ".REQ"; }

std::string OutboundFilePath(const Config& cfg, PathForm form, const NetAddress& node,
                             std::string_view name) {
  return JoinPath(form, OutboundDirectory(cfg, node.zone, node.net, node.node), name);
}

std::string LeftName(std::string_view name) {
  if (!ThreeLetterExtension(name)) return std::string(name);
  const size_t n = name.size();
  return WithExtension(name, 'N', name[n - 3], name[n - 1]);
}

std::string UnleftName(std::string_view name) {
  if (!ThreeLetterExtension(name)) return std::string(name);
  const size_t n = name.size();
  const char last = name[n - 1];
  // LeftName drops the middle letter, so it is worked out from the last one, in either case.
  return WithExtension(name, name[n - 2], (last == 'T' || last == 't') ? 'U' : 'L', last);
}

std::string BusyFlagPath(const Config& cfg, PathForm form, int16_t zone, int16_t net,
                         int16_t node) {
  if (cfg.flagsDir.empty()) return {};
  return JoinPath(form, cfg.flagsDir,
                  Format("%s.%03x", NodeBaseName(net, node).c_str(),
                         static_cast<unsigned>(static_cast<uint16_t>(zone))));
}

void PreferExistingFlavour(Host& host, std::string& packetPath) {
  if (packetPath.size() < 3) return;
  // A reference into the path, so each candidate set below changes the very text that exists() is
  // asked about.
  char& letter = packetPath[packetPath.size() - 3];
  const char remembered = letter;
  for (char candidate : {'C', 'H', 'D', 'N'}) {
    letter = candidate;
    if (host.exists(packetPath)) return;
  }
  letter = remembered;
}

}  // namespace ek
