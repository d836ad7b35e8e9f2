// The tear line and origin line the scan gives a local message that has
// no origin line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/net_address.h"
#include "run/echo_export_state.h"

namespace ek {

struct RunState;

// Text and address of the current area's origin line: the first file
// "origin.N" of the area directory, N selecting the address (0 the primary
// address, 1 the first AKA, ...), its first line at most 60 characters; the
// areas file's origin text when there is no such file, N selects no
// address (then also the primary address), or the file cannot be read or
// holds 2 bytes or fewer. The directory is searched once for the
// messages of an area; the choice is kept until another area needs one,
// with its address as the line shows it (OriginAddress under the run's
// boss_node).
struct OriginChoice {
  std::string text;
  NetAddress address;
};
const EchoExportState::ChosenOrigin& ChooseOrigin(RunState& run);

// The line's address: the chosen address as zone:net/node.0, or under
// boss_node the boss's zone:net/node with the chosen node as the point.
std::string OriginAddress(const NetAddress& chosen, const NetAddress& bossNode);

// Replaces the white space at the end of `text` (its first character is
// always kept) by three empty lines, the tear line "--- EK v1.31 " and the
// origin line. Returns the offset of the origin line's " * Origin:";
// `kept`, when given, receives the length of the text left before the tear
// line.
size_t AppendTearAndOrigin(std::string& text, std::string_view originText, std::string_view address,
                           size_t* kept = nullptr);

}  // namespace ek
