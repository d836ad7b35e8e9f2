#include "outbound/outbound_names.h"

namespace ek {

// Not built yet: every name below is empty.
std::string OutboundDirectory(const Config&, int16_t, int16_t, int16_t) { return {}; }
std::string NodeBaseName(int16_t, int16_t) { return {}; }
std::string PacketFileName(int16_t, int16_t, char) { return {}; }
std::string FlowFileName(int16_t, int16_t, char) { return {}; }
std::string RequestFileName(int16_t, int16_t) { return {}; }
std::string OutboundFilePath(const Config&, const NetAddress&, std::string_view) { return {}; }
std::string LeftName(std::string_view) { return {}; }
std::string UnleftName(std::string_view) { return {}; }
std::string BusyFlagPath(const Config&, int16_t, int16_t, int16_t) { return {}; }
void PreferExistingFlavour(Host&, std::string&) {}

}  // namespace ek
