// The command-line state of one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host.h"

namespace ek {

enum RunMode : int { kModeNone = 0, kModeToss = 1, kModeScan = 2, kModeTossScan = 3 };

struct RunOptions {
  int runMode = kModeNone;  // 1 toss, 2 scan, 3 both; 0 during PACK netmail passes
  bool pack = false;
  bool link = false;
  uint16_t unpack = 0;  // 0 not requested, 1 requested, +1 per bundle unpacked
  bool noBundles = false;
  bool verbose = true;
  uint8_t debugLevel = 0;
  bool deleteUnconfiguredRouted = false;  // -k
  int highWaterMarkNumber = 1;            // -h, 1 or 2
  std::optional<std::string> scheduleTag; // -s, lower case
  std::optional<std::string> tossLogFile; // -f
  std::string configFileName = "Ek.Cfg";
  std::string areasFileName = "Areas.Bbs";
  bool netmailPass = false;
  bool implicitNetmailPass = true;
  bool netmailScanGuard = true;

  int64_t startSeconds = 0;
  LocalTime startTime;   // local time at start-up
  std::string startDirectory;  // host path of the directory the run started in
  LocalTime reportTime;  // read at start-up and again by each report record
  char savedDrive = 'C';
  bool savedBreakChecking = true;
  std::string versionText;  // "EK [lite]  v1.31"
};

}  // namespace ek
