// Reading the areas file into the area table and the destination table.
#include <algorithm>
#include <new>

#include "config/areas_reader.h"
#include "config/area_table.h"
#include "config/areas_line.h"
#include "config/address_list.h"
#include "log/log.h"
#include "config/config_context.h"
#include "base/tag_crc.h"
#include "base/text_edit.h"

namespace ek {

namespace {

bool Contains(const NodeList& list, const NetAddress& a) {
  return std::any_of(list.begin(), list.end(), [&](const NetAddress& b) { return b.sameNode(a); });
}

}  // namespace

// The main address and primary zone must already be set in ctx.cfg, because ParseAddressList fills
// in omitted parts from them.
bool ReadAreasFile(ConfigContext& ctx, AreaState& areas) {
  const std::string& name = ctx.opt.areasFileName;

  areas.file = ctx.host.open(name, OpenMode::Read);
  if (!areas.file) {
    LogMessage(ctx.log, "!Error: Can't find " + Format(" '%s'", name.c_str()));
    return false;
  }
  ctx.host.print(Format("Parsing EchoMail control file '%s'...\n", name.c_str()));

  areas.table.clear();
  areas.tagCrcs.clear();
  areas.destinations.clear();
  try {
    // Room for the full table is taken at once, so adding entries later does not move it.
    areas.table.reserve(kMaxAreas);
  } catch (const std::bad_alloc&) {
    LogMessage(ctx.log, "!Error: Can't seem to malloc() memory");
    return false;
  }

  AreasLineReader reader(*areas.file);
  std::string line;
  uint32_t position = 0;
  // The first line is consumed here as origin text and is not parsed as an area.
  areas.originText = reader.next(line, position) ? OriginTextOf(line) : std::string();

  AreaLineFields fields;
  while (reader.next(line, position)) {
    // Tested before the line is parsed; the areas already read are kept and the run goes on.
    if (areas.table.size() >= kMaxAreas) {
      LogMessage(ctx.log, "!Warning: Maximum areas reached");
      break;
    }
    // Tabs separate addresses as blanks do, as when the area is activated.
    if (!ParseAreaLine(ReplaceChar(line, '\t', ' '), fields)) continue;
    AreaEntry entry;
    entry.tagCrc = TagCrc16(fields.tag);
    // The entry stores the line's position instead of its text, which ReadAreaLineAt can fetch
    // again.
    entry.position = position;
    areas.table.push_back(entry);

    NodeList links = ParseAddressList(ctx.cfg, fields.links);
    // Links are taken from last to first, which settles the table order: new links A and B on one
    // line are stored as B, A.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
      // The table may grow to 512, one over the limit. That extra entry is the mark of overflow
      // tested after the loop, and nothing more is added once it is there.
      if (areas.destinations.size() > kMaxDestinations) break;
      if (!Contains(areas.destinations, *it)) {
        areas.destinations.push_back(NetAddress{it->zone, it->net, it->node, 0});
      }
    }
  }

  if (areas.destinations.size() > kMaxDestinations) {
    ctx.host.print("Error: Too many nodes in EchoMail control file.\n");
    return false;
  }
  if (areas.destinations.empty()) {
    ctx.host.print("Problems allocating memory for areas file.\n");
    ctx.host.print("The program needs at least one area with at least one address.\n");
    return false;
  }
  areas.destinations.shrink_to_fit();
  // The mask is parallel to destinations, so it is sized only once that table is final.
  areas.destinationMask.assign(areas.destinations.size(), 0);
  return true;
}

}  // namespace ek
