/*
 * Classifies the links of an area by comparing each with the zonegate, tiny_seenby and point
 * network settings, where the order of the tests is the precedence: a later match replaces the
 * whole word, and only the point network bit is added to what is there.
 */
#include "config/area_link_flags.h"

#include "config/area_table.h"

namespace ek {

namespace {

// The index is cut to 8 bits to fit the high byte: kind 0x08 with index 3 gives 0x0308.
uint16_t KindWithIndex(uint16_t kind, size_t index) {
  return static_cast<uint16_t>(((index & 0xFF) << 8) | kind);
}

}  // namespace

std::vector<uint16_t> MakeLinkFlags(const Config& cfg, const NodeList& links) {
  std::vector<uint16_t> flags;
  MakeLinkFlags(cfg, links, flags);
  return flags;
}

void MakeLinkFlags(const Config& cfg, const NodeList& links, std::vector<uint16_t>& flags) {
  flags.assign(links.size(), KindWithIndex(kLinkOrdinary, 2));
  for (size_t i = 0; i < links.size(); ++i) {
    const NetAddress& link = links[i];
    for (size_t g = 0; g < cfg.zoneGates.size(); ++g) {
      if (!cfg.zoneGates[g].empty() && cfg.zoneGates[g].front().sameNode(link)) {
        flags[i] = KindWithIndex(kLinkZoneGate, g);
      }
    }
    for (size_t t = 0; t < cfg.tinySeenBy.size(); ++t) {
      if (cfg.tinySeenBy[t].sameNode(link)) flags[i] = KindWithIndex(kLinkTinySeenBy, t);
    }
    // 0 means no point network is configured.
    if (cfg.pointNetwork != 0 && link.net == cfg.pointNetwork) flags[i] |= kLinkPointNet;
  }
}

}  // namespace ek
