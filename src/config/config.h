// Every setting of the main configuration file, by keyword.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/net_address.h"
#include "base/path_text.h"

namespace ek {

// Capacities of the configuration tables.
constexpr size_t kMaxAkas = 20;
constexpr size_t kMaxSeenAdditions = 10;
constexpr size_t kMaxMessageDirs = 4;  // netmail + 3 bad_msgs
constexpr size_t kMaxInbound = 10;
constexpr size_t kMaxOutbound = 10;
constexpr size_t kMaxPackers = 20;
constexpr size_t kMaxPackEntries = 50;
constexpr size_t kMaxUnpackPerType = 10;
constexpr size_t kMaxPasswords = 128;
constexpr size_t kPasswordLength = 9;
constexpr size_t kMaxPktForward = 25;
constexpr size_t kMaxZoneGates = 256;
constexpr size_t kZoneGateLength = 16;
constexpr size_t kMaxTinySeenBy = 255;
constexpr size_t kMaxReaddress = 128;

// Inbound directory option bits.
enum : uint8_t { kInNoToss = 2, kInNoPkt = 4, kInNoArcmail = 8 };

// Archive types of the unpack tables.
enum ArchiveType : int { kArcArc = 0, kArcZoo = 1, kArcZip = 2, kArcLharc = 3, kArcLha = 4, kArcArj = 5 };
constexpr int kArchiveTypes = 6;

struct InboundDir {
  std::string directory;
  uint8_t options = 0;
};

struct OutboundArea {
  std::string directory;
  int16_t zone = 0;
  std::vector<NodePattern> nodes;  // addresses served
};

struct PackerDef {
  std::string tag;      // only while the file is read
  std::string program;  // program word
  std::string command;  // command line
};

struct PackEntry {
  int packer = 0;  // index into packers
  NodeList nodes;
};

struct UnpackCommand {
  int level = 0;
  std::string name;
  std::string command;  // always holds "%s"
};

struct PasswordEntry {
  NetAddress address;
  std::string password;  // at most 9 characters, lower case
};

struct PktForward {
  char flavour = 'H';  // 'C', 'D' or 'H'
  bool msg = false;
  NodeList nodes;
};

struct ReaddressEntry {
  int number = 0;
  std::string name;
};

struct Config {
  // Identity
  NetAddress mainAddress;          // == akas[0] once set
  std::vector<NetAddress> akas;    // at most 20, entry 0 the main address
  int16_t primaryZone = 0;
  NetAddress bossNode{kNoAddress, kNoAddress, kNoAddress, 0};
  int16_t pointNetwork = 0;
  std::string sysop = "SysOp";
  std::vector<NetAddress> seenAdditions{NetAddress{}};  // entry 0 = main address

  // Directories
  std::string netmailDir;
  bool netmailNoScan = false;
  bool haveNetmail = false;
  std::vector<std::string> messageDirs{std::string()};  // [0] netmail, then bad_msgs
  std::string lastBadMsgs;
  uint16_t netmailNextMsg = 0;
  uint16_t badMsgsNextMsg = 0;
  std::string flagsDir;
  std::vector<InboundDir> inbound;
  std::vector<OutboundArea> outbound;
  std::string saveDupesDir;
  uint16_t saveDupesNextMsg = 0;  // 0: found by NextMessageNumber at the first write

  // Files
  std::optional<std::string> routingConfigFile;
  std::optional<std::string> statusLog;
  std::optional<std::string> echoTossLog;
  std::string dupeHistoryFile = "Rivazid.Dat";
  std::optional<std::string> cpdLog;
  std::optional<std::string> pathTraceFile;
  // The files above that the system creates under a name the sysop wrote,
  // in the sysop's spelling (the fields above hold their texts, which may be
  // capitalised or in lower case): each is found without regard to case, or
  // created under this spelling. Set only when the configuration names it.
  struct Spellings {
    std::optional<std::string> statusLog;
    std::optional<std::string> echoTossLog;
    std::optional<std::string> dupeHistoryFile;
    std::optional<std::string> cpdLog;
    std::optional<std::string> pathTraceFile;
  } spelling;

  // The forms of the paths read so far; the node's form that follows from
  // them is Log::pathForm (base/path_text.h).
  PathFormVote pathVote;

  // Archivers
  std::vector<PackerDef> packers;
  std::vector<PackEntry> packEntries;
  std::vector<UnpackCommand> unpack[kArchiveTypes];
  std::string arcmailDayLetters = "MO";

  // Node tables
  std::vector<PasswordEntry> passwords;
  std::vector<PktForward> pktForward;
  std::vector<NodeList> zoneGates;  // each at most 16, first is the gate
  NodeList tinySeenBy;              // at most 255
  NodeList routeThru;
  std::vector<ReaddressEntry> readdress;

  // Numbers
  uint16_t dupes = 2000;
  uint16_t maxMsgs = 65535;
  uint16_t bufferSize = 32767;
  uint16_t swap = 0;
  uint32_t compressedMailMaxBytes = 0;
  uint16_t doNotDisturbDays = 0;
  std::string doNotDisturbFile;
  uint16_t logPaths = 0;

  // Options
  bool checkZones = false;
  bool noPrivateEchomail = false;
  bool netmailPrivateEchomail = false;
  bool killForwardedFiles = false;
  bool noForward = false;
  bool noNetDupes = false;
  bool noContent = false;
  bool noNetToss = false;
  bool saveForwardedMail = false;
  bool saveMappedMail = false;
  bool opusDate = false;
  bool conferenceMerge = false;
  bool stripCrash = false;
  bool netSent = false;
  bool secure = false;
  bool cleanOutbound = false;
  bool useFlags = false;
  bool normalizeZone = false;
  bool hideArea = false;
  bool hideSeenBy = false;
  bool newArchiveExt = false;
  bool oldArcmailExt = false;
  bool killCompressedBefore = false;
  bool autoReply = false;
  bool cpd = false;
  bool scanNonPassthroughOnly = false;  // -z
};

}  // namespace ek
