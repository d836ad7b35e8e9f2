/*
 * Stores the arguments of one recognised configuration line in Config or RunOptions:
 * ApplyMainConfigKeyword switches on the keyword and sets plain options in place or calls a
 * handler. Lines act in file order, so a later one can replace, extend or depend on an earlier
 * one, as pack does on define_packer. Problems are logged or printed and reading goes on, since no
 * handler reports failure. Paths stay as written while they vote on a common form;
 * FinishPathTexts, called after the last line, rewrites them in that form.
 */
#include "config/main_config_keywords.h"

#include <optional>
#include <string>

#include "config/config_arguments.h"
#include "config/keyword_table.h"
#include "config/address_list.h"
#include "log/log.h"
#include "config/config_context.h"
#include "base/path_text.h"
#include "base/text_edit.h"

namespace ek {

namespace {

constexpr size_t kPackerTagLength = 32;
constexpr size_t kFileWordLength = 127;
constexpr size_t kMaxSeenAddresses = kMaxSeenAdditions - 1;  // entry 0 is the main address
constexpr uint16_t kSmallBufferSize = 20480;
constexpr uint16_t kDefaultSwapMethod = 0x207;

// A value keyword without its value stores nothing; each handler below
// returns early in that case.

std::optional<NetAddress> FirstAddress(const Config& cfg, std::string_view text) {
  // Only the first address counts, so Password can pass its whole text: whatever the list makes of
  // the password word behind the address is dropped.
  NodeList list = ParseAddressList(cfg, text);
  if (list.empty()) return std::nullopt;
  return list.front();
}

NodeList FirstAddresses(NodeList list, size_t limit) {
  // Surplus addresses are dropped without a message. The size is tested first because resize alone
  // would also lengthen a short list with default addresses.
  if (list.size() > limit) list.resize(limit);
  return list;
}

std::string FileWord(std::string_view word) { return std::string(word.substr(0, kFileWordLength)); }

// A path's form counted for the node's form, which texts follow from now on.
void NotePath(ConfigContext& ctx, std::string_view path) {
  if (path.empty()) return;
  ctx.cfg.pathVote.add(path);
  // The log gets the form after each path, not just at the end, so messages written during reading
  // already follow the vote so far.
  ctx.log.pathForm = ctx.cfg.pathVote.form();
}

// A directory or file the sysop wrote, as written.
std::string SysopPath(ConfigContext& ctx, std::string_view text) {
  std::string path = WrittenPath(text);
  NotePath(ctx, path);
  return path;
}

// A file word (kept whole, not trimmed as a directory), as written.
std::string SysopFileWord(ConfigContext& ctx, std::string_view word) {
  std::string name = FileWord(word);
  NotePath(ctx, name);
  return name;
}

// The text of a file word: as written where paths are shown as written,
// else in lower case as every value of the file is read.
std::string FileWordText(PathForm form, const std::string& written) {
  return ShownAsWritten(form, written) ? written : ToLower(written);
}

int ArchiveTypeOf(int keyword) {
  switch (keyword) {
    case kKwZooUnpack: return kArcZoo;
    case kKwZipUnpack: return kArcZip;
    case kKwArcUnpack: return kArcArc;
    case kKwLharcUnpack: return kArcLharc;
    case kKwLhaUnpack: return kArcLha;
    default: return kArcArj;
  }
}

// Both arguments must be there, or all three settings stay as they were. The day count is clamped:
// 70000 is stored as 65535 and -3 as 0.
void DoNotDisturb(Config& cfg, ArgumentCursor args) {
  std::optional<long long> days = args.number();
  std::string_view file = args.word();
  if (!days || file.empty()) return;
  cfg.doNotDisturbDays = ClampU16(*days);
  cfg.doNotDisturbFile = std::string(file);
  cfg.autoReply = true;
}

void DefinePacker(ConfigContext& ctx, ArgumentCursor args) {
  Config& cfg = ctx.cfg;
  std::string_view tag = args.word();
  std::string_view program = args.word();
  std::string_view command = args.rest();
  if (tag.empty() || program.empty()) return;
  if (cfg.packers.size() >= kMaxPackers) {
    LogMessage(ctx.log, ":Warning: Maximum 'DefinePack' commands reached");
    return;
  }
  cfg.packers.push_back(PackerDef{std::string(tag.substr(0, kPackerTagLength)),
                                  std::string(program), std::string(command)});
}

void Pack(ConfigContext& ctx, ArgumentCursor args) {
  Config& cfg = ctx.cfg;
  std::string_view tag = args.word();
  if (tag.empty()) return;
  if (cfg.packEntries.size() >= kMaxPackEntries) {
    LogMessage(ctx.log, ":Warning: Maximum 'pack' entries reached");
    return;
  }
  // The tag is cut as DefinePacker cut it: a 40-character tag is stored with 32 characters and
  // would match nothing if compared whole.
  std::string_view key = tag.substr(0, kPackerTagLength);
  int packer = -1;
  for (size_t i = 0; i < cfg.packers.size(); ++i) {
    if (EqualsNoCase(cfg.packers[i].tag, key)) {
      packer = static_cast<int>(i);
      break;
    }
  }
  // Only packers defined further up are known here, so a pack line ahead of its define_packer line
  // is dropped with this warning.
  if (packer < 0) {
    LogMessage(ctx.log, Format("!Warning: Can't find the packer '%s'", std::string(tag).c_str()));
    return;
  }
  NodeList nodes = ParseAddressList(cfg, args.remaining());
  if (nodes.empty()) return;
  // The entry refers to the packer by index, so cfg.packers may grow afterwards but must not be
  // reordered or lose entries.
  cfg.packEntries.push_back(PackEntry{packer, std::move(nodes)});
}

void Unpack(Config& cfg, int keyword, ArgumentCursor args) {
  std::optional<long long> level = args.number();
  std::string_view name = args.word();
  std::string command(args.rest());
  if (!level || name.empty() || command.empty()) return;
  std::vector<UnpackCommand>& table = cfg.unpack[ArchiveTypeOf(keyword)];
  if (table.size() >= kMaxUnpackPerType) return;  // passed over without a message
  // A command without "%s" gets one at its end: "unzip -o" becomes "unzip -o %s". The test for an
  // empty command has to come first, or a lone " %s" would be stored.
  if (command.find("%s") == std::string::npos) command += " %s";
  table.push_back(UnpackCommand{ClampS16(*level), std::string(name), std::move(command)});
}

void Password(ConfigContext& ctx, std::string_view text) {
  Config& cfg = ctx.cfg;
  ArgumentCursor args(text);
  // Steps over the address, as the password is the second word. It comes from the lower-case text
  // and is therefore stored in lower case.
  args.word();
  std::string_view password = args.word();
  std::optional<NetAddress> address = FirstAddress(cfg, text);
  if (!address || password.empty()) return;
  if (cfg.passwords.size() >= kMaxPasswords) {
    LogMessage(ctx.log, "!Warning: max passwords reached");
    return;
  }
  cfg.passwords.push_back(
      PasswordEntry{*address, std::string(password.substr(0, kPasswordLength))});
}

// The address goes to two places that must agree, mainAddress and akas[0]. A repeated address line
// overwrites both, while the entries from 1 on stay.
void MainAddress(Config& cfg, std::string_view text) {
  std::optional<NetAddress> address = FirstAddress(cfg, text);
  if (!address) return;
  cfg.mainAddress = *address;
  if (cfg.akas.empty()) cfg.akas.emplace_back();
  cfg.akas[0] = *address;
}

void Aka(ConfigContext& ctx, std::string_view text) {
  Config& cfg = ctx.cfg;
  std::optional<NetAddress> address = FirstAddress(cfg, text);
  if (!address) return;
  if (cfg.akas.empty()) cfg.akas.emplace_back();  // entry 0 stays for the main address
  // Entry 0 counts towards the limit, so at most kMaxAkas - 1 aka lines are stored.
  if (cfg.akas.size() >= kMaxAkas) {
    LogMessage(ctx.log, "!Warning: too many aka's.");
    return;
  }
  cfg.akas.push_back(*address);
}

void AddToSeen(Config& cfg, std::string_view text) {
  NodeList list = ParseAddressList(cfg, text);
  if (list.empty()) return;
  // Each add_to_seen line replaces the additions of the one before, but only once it has yielded
  // an address. Entry 0 is kept for the main address, which ReadMainConfig fills in after the last
  // line.
  cfg.seenAdditions.resize(1);
  for (const NetAddress& a : FirstAddresses(std::move(list), kMaxSeenAddresses)) {
    cfg.seenAdditions.push_back(a);
  }
}

void Netmail(ConfigContext& ctx, ArgumentCursor args) {
  Config& cfg = ctx.cfg;
  // The flag is held back until a directory is found, so "noscan" alone changes nothing.
  bool noScan = args.optionalWord("noscan");
  std::string directory = SysopPath(ctx, args.remaining());
  if (directory.empty()) return;
  cfg.netmailDir = directory;
  // Entry 0 is the netmail directory and the bad_msgs directories follow from 1. Indexing creates
  // no element, so the vector must already have one when a netmail line is applied.
  cfg.messageDirs[0] = directory;
  cfg.netmailNoScan = noScan;
  cfg.haveNetmail = true;
}

void BadMsgs(ConfigContext& ctx, std::string_view text) {
  Config& cfg = ctx.cfg;
  std::string directory = SysopPath(ctx, text);
  if (directory.empty()) return;
  // The limit includes entry 0. The path has been counted in the vote by now, so even a refused
  // directory influences the path form.
  if (cfg.messageDirs.size() >= kMaxMessageDirs) {
    LogMessage(ctx.log, ":Warning: Maximum 'bad_msgs' directories reached");
    return;
  }
  cfg.messageDirs.push_back(directory);
  cfg.lastBadMsgs = directory;
}

void Netfile(ConfigContext& ctx, ArgumentCursor args) {
  Config& cfg = ctx.cfg;
  uint8_t options = 0;
  // At most one option is taken: in "notoss nopkt c:\in" the directory text starts at "nopkt".
  if (args.optionalWord("notoss")) options = kInNoToss;
  else if (args.optionalWord("nopkt")) options = kInNoPkt;
  else if (args.optionalWord("noarcmail")) options = kInNoArcmail;
  std::string directory = SysopPath(ctx, args.remaining());
  if (directory.empty()) return;
  if (cfg.inbound.size() >= kMaxInbound) {
    LogMessage(ctx.log, "!Warning: Too many 'NetFile' paths");
    return;
  }
  cfg.inbound.push_back(InboundDir{directory, options});
}

void Outbound(ConfigContext& ctx, const MainConfigLine& line) {
  Config& cfg = ctx.cfg;
  ArgumentCursor args(line.arguments);
  // Two views of one line are used: the lower-case one is stepped past the directory to reach the
  // zone and nodes, and the directory itself is read from the written one to keep its letter case.
  args.word();
  std::string directory = SysopPath(ctx, ArgumentCursor(line.written).word());
  if (directory.empty()) return;
  if (cfg.outbound.size() >= kMaxOutbound) {
    LogMessage(ctx.log, "!Warning: Maximum outbound areas reached");
    return;
  }
  std::string served(args.remaining());
  OutboundArea area;
  area.directory = directory;
  ArgumentCursor zone(served);
  // A leading number is the zone: "2:250/1" gives 2. Without a digit the primary zone known at
  // this point is used, so a primary_zone line further down does not change this area's zone.
  // digitFollows also ensures that number() has a value to dereference.
  area.zone = zone.digitFollows() ? ClampS16(*zone.number()) : cfg.primaryZone;
  CheckAllWords(ctx.host, served, line.number, false);  // its messages are enough here
  area.nodes = ParseNodePatterns(cfg, served);
  cfg.outbound.push_back(std::move(area));
}

void StatusLog(ConfigContext& ctx, std::string_view written) {
  std::string path = SysopPath(ctx, written);
  if (path.empty()) return;
  ctx.cfg.statusLog = path;
  ctx.cfg.spelling.statusLog = path;
  // The log is opened at once rather than after the last line. If that fails, the path stays set
  // and reading goes on; the reason is fetched before print, the next call on the host.
  if (!OpenStatusLog(ctx.log, path)) {
    std::string reason = ctx.host.lastErrorText();
    ctx.host.print(Format("Can't open log file '%s'; %s\n",
                          ShownPath(ctx.log.pathForm, path).c_str(), reason.c_str()));
  }
}

void PktForwardLine(ConfigContext& ctx, ArgumentCursor args) {
  Config& cfg = ctx.cfg;
  PktForward entry;
  entry.msg = args.optionalWord("msg");
  std::string_view flavour = args.word();
  if (flavour.empty()) return;
  // Only the first letter counts, and lower case is enough because the arguments come from the
  // lower-case text: "crash" gives C, "direct" D and any other word H. The flavour cannot be left
  // out, since the first word is taken for it whatever it says.
  entry.flavour = flavour[0] == 'c' ? 'C' : flavour[0] == 'd' ? 'D' : 'H';
  entry.nodes = ParseAddressList(cfg, args.remaining());
  if (entry.nodes.empty()) return;
  if (cfg.pktForward.size() >= kMaxPktForward) {
    LogMessage(ctx.log, "!Warning: Max PktForward reached");
    return;
  }
  cfg.pktForward.push_back(std::move(entry));
}

void ZoneGate(ConfigContext& ctx, std::string_view text) {
  Config& cfg = ctx.cfg;
  NodeList list = ParseAddressList(cfg, text);
  if (list.empty()) return;
  if (cfg.zoneGates.size() >= kMaxZoneGates) {
    LogMessage(ctx.log, "!Warning: max ZoneGate's reached");
    return;
  }
  cfg.zoneGates.push_back(FirstAddresses(std::move(list), kZoneGateLength));
}

void Readdress(ConfigContext& ctx, ArgumentCursor args) {
  Config& cfg = ctx.cfg;
  std::optional<long long> number = args.number();
  std::string_view name = args.rest();
  if (!number || name.empty()) return;
  if (cfg.readdress.size() >= kMaxReaddress) {
    LogMessage(ctx.log, ":Warning: Maximum 'readdress' entries reached");
    return;
  }
  cfg.readdress.push_back(ReaddressEntry{static_cast<int>(ClampS16(*number)), std::string(name)});
}

void BufferSize(ConfigContext& ctx, const MainConfigLine& line) {
  ArgumentCursor args(line.arguments);
  if (args.optionalWord("small")) {
    ctx.cfg.bufferSize = kSmallBufferSize;
  } else if (args.optionalWord("medium") || args.optionalWord("large")) {
    // These sizes exist only in name: they run with the small buffers.
    ctx.cfg.bufferSize = kSmallBufferSize;
    // A new cursor reads the word again, since optionalWord has already stepped args past it.
    LogMessage(ctx.log, Format("BufferSize %s runs with the Small size of %u bytes",
                           std::string(ArgumentCursor(line.arguments).word()).c_str(),
                           unsigned{kSmallBufferSize}));
  } else {
    LogSystemError(ctx.log, Format("!BufferSize must be Small, Medium, or Large in line %d of '%s'",
                               line.number, std::string(line.fileName).c_str()));
  }
}

void KillCompressedMail(ConfigContext& ctx, const MainConfigLine& line) {
  std::string_view word = ArgumentCursor(line.arguments).word();
  if (EqualsNoCase(word, "before")) {
    ctx.cfg.killCompressedBefore = true;
  } else if (!EqualsNoCase(word, "after")) {
    ctx.host.print(Format("'%s' must be Before or After in --> %s\n", std::string(word).c_str(),
                          std::string(line.text).c_str()));
  }
}

void LogPaths(ConfigContext& ctx, ArgumentCursor args) {
  Config& cfg = ctx.cfg;
  std::string_view file = args.word();
  // A missing or one-character name, such as "-", switches path logging off and undoes an earlier
  // log_paths line.
  if (file.size() < 2) {
    cfg.logPaths = 0;
    cfg.pathTraceFile.reset();
    cfg.spelling.pathTraceFile.reset();
    return;
  }
  cfg.pathTraceFile = SysopFileWord(ctx, file);
  cfg.spelling.pathTraceFile = cfg.pathTraceFile;
  std::optional<long long> count = args.number();
  cfg.logPaths = count ? ClampU16(*count) : 0;
  // With a file named, the count is at least 1: a missing count, 0 and -5, which ClampU16 turns
  // into 0, all end as 1. Zero is kept for the switched-off case above.
  if (cfg.logPaths == 0) cfg.logPaths = 1;
}

}  // namespace

// The caller has removed the keyword from both views of the line. A case picks written where the
// letter case must survive, as for directories, and text otherwise. Cursors are passed by value,
// so a handler starts at the first argument.
void ApplyMainConfigKeyword(ConfigContext& ctx, int keyword, const MainConfigLine& line) {
  Config& cfg = ctx.cfg;
  const std::string_view text = line.arguments;
  const std::string_view written = line.written;
  ArgumentCursor args(text);
  switch (keyword) {
    case kKwDoNotDisturb: DoNotDisturb(cfg, args); break;
    case kKwSysop:
      if (std::string_view name = args.rest(); !name.empty()) cfg.sysop = std::string(name);
      break;
    case kKwDefinePacker: DefinePacker(ctx, args); break;
    case kKwPack: Pack(ctx, args); break;
    case kKwZooUnpack:
    case kKwZipUnpack:
    case kKwArcUnpack:
    case kKwLharcUnpack:
    case kKwLhaUnpack:
    case kKwArjUnpack: Unpack(cfg, keyword, args); break;
    case kKwPassword: Password(ctx, text); break;
    case kKwPrimaryZone:
      if (auto n = args.number()) cfg.primaryZone = ClampS16(*n);
      break;
    case kKwCheckZones: cfg.checkZones = true; break;
    case kKwAddress: MainAddress(cfg, text); break;
    case kKwAka: Aka(ctx, text); break;
    case kKwAddToSeen: AddToSeen(cfg, text); break;
    case kKwBossNode:
      if (auto a = FirstAddress(cfg, text)) cfg.bossNode = *a;
      break;
    case kKwPointNetwork:
      if (auto n = args.number()) cfg.pointNetwork = ClampS16(*n);
      break;
    case kKwNoPrivateEchomail: cfg.noPrivateEchomail = true; break;
    case kKwNetmailPrivateEchomail: cfg.netmailPrivateEchomail = true; break;
    case kKwKillForwardedFiles: cfg.killForwardedFiles = true; break;
    case kKwNetmail: Netmail(ctx, ArgumentCursor(written)); break;
    case kKwBadMsgs: BadMsgs(ctx, written); break;
    case kKwFlags:
      if (std::string d = SysopPath(ctx, written); !d.empty()) cfg.flagsDir = d;
      break;
    case kKwNetfile: Netfile(ctx, ArgumentCursor(written)); break;
    case kKwAreasfile:
      if (std::string_view name = ArgumentCursor(written).word(); !name.empty()) {
        ctx.opt.areasFileName = std::string(name);
        NotePath(ctx, name);
      }
      break;
    case kKwOutbound: Outbound(ctx, line); break;
    case kKwStatusLog: StatusLog(ctx, written); break;
    case kKwOldArcmailExt:
      cfg.oldArcmailExt = true;
      // Replaces the weekday letters that ResetForReading chose, so they no longer depend on the
      // day of the run.
      cfg.arcmailDayLetters = "MO";
      break;
    case kKwRoutingConfigFile:
      if (std::string_view w = ArgumentCursor(written).word(); !w.empty()) {
        cfg.routingConfigFile = SysopFileWord(ctx, w);
      }
      break;
    // A toggle, as secure is below: a second no_forward line cancels the first.
    case kKwNoForward: cfg.noForward = !cfg.noForward; break;
    case kKwDupes:
      if (auto n = args.number()) cfg.dupes = ClampU16(*n);
      break;
    case kKwSaveDupes:
      if (std::string d = SysopPath(ctx, ArgumentCursor(written).word()); !d.empty()) {
        cfg.saveDupesDir = d;
      }
      break;
    case kKwNoNetDupes: cfg.noNetDupes = true; break;
    case kKwNoContent: cfg.noContent = true; break;
    case kKwNoNetToss: cfg.noNetToss = true; break;
    case kKwSaveForwardedMail: cfg.saveForwardedMail = true; break;
    case kKwSaveMappedMail: cfg.saveMappedMail = true; break;
    case kKwEchoTossLog:
      if (std::string p = SysopPath(ctx, written); !p.empty()) {
        cfg.echoTossLog = p;
        cfg.spelling.echoTossLog = p;
      }
      break;
    case kKwOpusDate: cfg.opusDate = true; break;
    case kKwConferenceMerge: cfg.conferenceMerge = true; break;
    case kKwStripCrash: cfg.stripCrash = true; break;
    case kKwNetSent: cfg.netSent = true; break;
    case kKwSecure: cfg.secure = !cfg.secure; break;
    case kKwPktForward: PktForwardLine(ctx, args); break;
    case kKwMaxMsgs:
      // Zero and negative values are ignored and the earlier limit stays; dupes, in contrast,
      // accepts 0 and turns negatives into 0.
      if (auto n = args.number(); n && *n > 0) cfg.maxMsgs = ClampU16(*n);
      break;
    case kKwZonegate: ZoneGate(ctx, text); break;
    case kKwTinySeenby:
      if (NodeList list = ParseAddressList(cfg, text); !list.empty()) {
        cfg.tinySeenBy = FirstAddresses(std::move(list), kMaxTinySeenBy);
      }
      break;
    case kKwReaddress: Readdress(ctx, args); break;
    case kKwCleanOutbound:
      cfg.cleanOutbound = true;
      ctx.opt.implicitNetmailPass = false;
      break;
    case kKwUseFlags:
      cfg.useFlags = true;
      ctx.opt.implicitNetmailPass = false;
      break;
    case kKwNormalizeZone: cfg.normalizeZone = true; break;
    case kKwRoutethru:
      if (NodeList list = ParseAddressList(cfg, text); !list.empty()) cfg.routeThru = std::move(list);
      break;
    case kKwSwap:
      // A bare "swap" selects the default method, while "swap 0" stores 0, the value
      // ResetForReading starts from. Text such as "-1" begins with no digit and so gets the
      // default too.
      cfg.swap = args.digitFollows() ? ClampU16(*args.number()) : kDefaultSwapMethod;
      break;
    case kKwBuffersize: BufferSize(ctx, line); break;
    case kKwKillCompressedMail: KillCompressedMail(ctx, line); break;
    case kKwHideArea: cfg.hideArea = true; break;
    case kKwHideSeenby: cfg.hideSeenBy = true; break;
    case kKwDupeHistoryFile:
      if (std::string_view w = ArgumentCursor(written).word(); !w.empty()) {
        cfg.dupeHistoryFile = SysopFileWord(ctx, w);
        cfg.spelling.dupeHistoryFile = cfg.dupeHistoryFile;
      }
      break;
    case kKwCompressedMailMaxBytes:
      if (auto n = args.number(); n && *n > 0) cfg.compressedMailMaxBytes = ClampU32(*n);
      break;
    case kKwNewArchiveExt: cfg.newArchiveExt = true; break;
    case kKwCpd:
      if (std::string_view w = ArgumentCursor(written).word(); !w.empty()) {
        cfg.cpd = true;
        cfg.cpdLog = SysopFileWord(ctx, w);
        cfg.spelling.cpdLog = cfg.cpdLog;
      }
      break;
    case kKwLogPaths: LogPaths(ctx, ArgumentCursor(written)); break;
    default: break;  // routing verbs are refused by the caller
  }
}

// Must run after the last line, when the vote is complete; ReadMainConfig then lets EndChecks
// compare the rewritten directories. The copies in cfg.spelling are left alone, so the written
// text stays available.
void FinishPathTexts(ConfigContext& ctx) {
  Config& cfg = ctx.cfg;
  const PathForm form = ctx.log.pathForm;
  auto show = [form](std::string& path) { path = ShownPath(form, path); };
  show(cfg.netmailDir);
  for (std::string& dir : cfg.messageDirs) show(dir);
  show(cfg.lastBadMsgs);
  show(cfg.flagsDir);
  for (InboundDir& in : cfg.inbound) show(in.directory);
  for (OutboundArea& out : cfg.outbound) show(out.directory);
  show(cfg.saveDupesDir);
  if (cfg.statusLog) show(*cfg.statusLog);
  if (cfg.echoTossLog) show(*cfg.echoTossLog);
  show(ctx.opt.areasFileName);
  if (ctx.opt.tossLogFile) show(*ctx.opt.tossLogFile);
  if (cfg.routingConfigFile) cfg.routingConfigFile = FileWordText(form, *cfg.routingConfigFile);
  // Tested through spelling, which a dupe_history_file line sets; without such a line the name
  // already in cfg is left untouched.
  if (cfg.spelling.dupeHistoryFile) cfg.dupeHistoryFile = FileWordText(form, cfg.dupeHistoryFile);
  if (cfg.cpdLog) cfg.cpdLog = FileWordText(form, *cfg.cpdLog);
  if (cfg.pathTraceFile) cfg.pathTraceFile = FileWordText(form, *cfg.pathTraceFile);
}

}  // namespace ek
