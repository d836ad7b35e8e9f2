// The Via control lines this system appends to the netmail it sends on.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace ek {

struct RunState;

// The first 16 characters of the standard time text of a local time:
// weekday, month, day, hours and minutes ("Sun Dec 20 09:39").
std::string ViaTimeText(const LocalTime& time);

// "\x01Via EK <main address>, <run start> (v1.31)\r": mail forwarded here.
std::string ForwardViaLine(const RunState& run);

// "\x01Via EK <main address>, <run start> Mapped From|To Point <n> (v1.31)\r".
std::string MappedViaLine(const RunState& run, std::string_view direction, int point);

}  // namespace ek
