// Report counters, run totals and the exit code of one run.
#pragma once

#include <cstdint>

namespace ek {

struct RunTotals {
  // Cleared at start-up and after every area report, in report order.
  uint16_t grunged = 0;
  uint16_t areaNotFound = 0;
  uint16_t security = 0;
  uint16_t noOrigin = 0;
  uint16_t notAddressedToUs = 0;
  uint16_t emptyNetmail = 0;
  uint16_t netmail = 0;
  uint16_t packSent = 0;
  uint16_t packForwarded = 0;
  uint16_t packNotForwarded = 0;
  uint16_t routeThru = 0;

  // Run totals: they only grow.
  uint16_t mail = 0;
  uint16_t dupes = 0;
  uint16_t sent = 0;

  bool netmailSeen = false;
  bool maximumReached = false;
  uint16_t exitCode = 0;

  void clearCounters() {
    grunged = areaNotFound = security = noOrigin = notAddressedToUs = 0;
    emptyNetmail = netmail = packSent = packForwarded = packNotForwarded = routeThru = 0;
  }
};

}  // namespace ek
