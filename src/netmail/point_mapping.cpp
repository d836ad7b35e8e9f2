/*
 * Rewrites messages from or to a point between the private net form and the node's own address.
 * MapPoints handles the origin first and the destination second, and one message can go through
 * both steps. INTL and TOPT lines it takes out of the text come back, rebuilt, in the
 * PointMapLines argument, while each step taken appends a Via line to the text.
 */
#include "netmail/point_mapping.h"

#include "base/text_edit.h"
#include "msgbase/own_addresses.h"
#include "netmail/kludge_line.h"
#include "netmail/via_line.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr std::string_view kTopt = "\x01TOPT";
constexpr std::string_view kFmpt = "\x01" "FMPT";
constexpr size_t kNone = std::string::npos;

bool IsOurs(const RunState& run, const NetAddress& a) { return IsOurAddress(run.cfg, a.zone, a.net, a.node); }

// Removes a line and moves a position that stood after it.
void RemoveLine(std::string& text, size_t pos, size_t& other) {
  size_t removed = RemoveTextLine(text, pos);
  // Only text after the removed line shifts: taking 10 characters out at 5 moves 40 to 30 and
  // leaves 2 alone.
  if (other != kNone && other > pos) other -= removed;
}

// The point number of a readdress entry for the message's to-name, or -1.
int ReaddressPoint(const RunState& run, const MsgHeader& header) {
  std::string_view to = FieldText(header.to);
  for (const ReaddressEntry& entry : run.cfg.readdress) {
    if (EqualsNoCase(entry.name, to)) return entry.number;
  }
  return -1;
}

}  // namespace

size_t RemoveTextLine(std::string& text, size_t pos) {
  if (pos >= text.size()) return 0;
  size_t end = text.find('\r', pos);
  if (end == kNone) end = text.size();
  while (end < text.size() && (text[end] == '\r' || text[end] == '\n')) ++end;
  text.erase(pos, end - pos);
  return end - pos;
}

size_t AppendMappedVia(const RunState& run, MsgHeader& header, std::string& text,
                       std::string_view direction, int point) {
  std::string line = MappedViaLine(run, direction, point);
  text += line;
  if (run.cfg.saveMappedMail) {
    header.attribute &= static_cast<uint16_t>(~kMsgKillSent);
  } else {
    header.attribute |= kMsgKillSent;
  }
  return line.size();
}

bool MapPoints(RunState& run, MsgHeader& header, NetAddress& destination, NetAddress& origin,
               std::string& text, size_t intlPosition, PointMapLines& lines, int& point) {
  point = -1;
  const Config& cfg = run.cfg;
  // Without a point net there is nothing to map: net 0 is no point net.
  if (cfg.pointNetwork <= 0) return false;
  ZonesCompared zones(run.cfg);
  const NetAddress& main = cfg.mainAddress;
  size_t intl = intlPosition < text.size() ? intlPosition : kNone;

  size_t toptAt = FindKludgeLine(text, kTopt);
  int topt = KludgeNumber(text, toptAt, kTopt);
  int fmpt = KludgeNumber(text, FindKludgeLine(text, kFmpt), kFmpt);

  if (origin.net == cfg.pointNetwork) {
    const int fromPoint = origin.node;
    // An FMPT number already in the text is the one reported, and no second line is made.
    if (fmpt == -1) {
      if (intl != kNone) {
        RemoveLine(text, intl, toptAt);
        intl = kNone;
        lines.packetIntl = IntlLine(destination, main);
        lines.storedIntl = lines.packetIntl;
      }
      lines.packetFmpt = "\x01" "FMPT " + std::to_string(fromPoint) + "\r";
      lines.stored = lines.packetFmpt;
      point = fromPoint;
    } else {
      point = fmpt;
    }
    AppendMappedVia(run, header, text, "From", fromPoint);
    origin.net = main.net;
    origin.node = main.node;
    header.origNet = static_cast<uint16_t>(main.net);
    header.origNode = static_cast<uint16_t>(main.node);
  }

  // Tests the origin as rewritten above, not the point net address; a TOPT number then replaces
  // the point found from the origin.
  if (topt != -1 && IsOurs(run, origin)) point = topt;
  // Mail from a point to another node ends here with its origin already rewritten; false says only
  // that it was not mapped to a point.
  if (!IsOurs(run, destination)) return false;

  int toPoint = topt;
  if (toPoint == -1) {
    toPoint = ReaddressPoint(run, header);
    if (toPoint == -1) return false;
  } else {
    RemoveLine(text, toptAt, intl);
  }
  if (intl != kNone) {
    RemoveTextLine(text, intl);
    // The two copies differ in their destination: with point net 1000 and point 3 the packet's
    // line names 1000/3, the stored one the main address.
    lines.storedIntl = IntlLine(main, origin);
    lines.packetIntl =
        IntlLine(NetAddress{cfg.primaryZone, cfg.pointNetwork, static_cast<int16_t>(toPoint), 0}, origin);
  }
  // Appended, not assigned, because an FMPT line may already be here when one point writes to
  // another.
  lines.stored += "\x01" "TOPT " + std::to_string(toPoint) + "\r";
  AppendMappedVia(run, header, text, "To", toPoint);
  destination.net = cfg.pointNetwork;
  destination.node = static_cast<int16_t>(toPoint);
  return true;
}

}  // namespace ek
