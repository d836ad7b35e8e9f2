// Fuzzing the reader of SEEN-BY and PATH lines on any text, and what is done
// with the lists it reads: the area's links merged in, the lines written
// back, the PATH lines of the trailer shown.
#include <string>
#include <vector>

#include "echo/circular_path.h"
#include "echo/seen_by.h"
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(ek::fuzz::Bytes(data, size));
  ek::SeenByPath lists;
  ek::ParseSeenByPath(text, lists);
  if (lists.seenBy.size() > ek::kSeenByRoom || lists.path.size() > ek::kPathRoom) __builtin_trap();
  ek::NodeList links;
  links.push_back(ek::NetAddress{2, 250, 20, 0});
  links.push_back(ek::NetAddress{2, 250, 30, 0});
  std::vector<uint16_t> flags(links.size(), 0);
  ek::MergeLinksIntoSeenBy(lists, {ek::NetAddress{2, 250, 10, 0}}, links, flags, 1, ek::NetNode{250, 10});
  const std::string trailer = ek::FormatSeenByPath(lists, ek::kNoAddress, size % 2 == 0);
  ek::PathText(trailer);
  // What was written reads back to lists no longer than the ones written
  // (entries that were apart and are neighbours once sorted read as one).
  ek::SeenByPath again;
  ek::ParseSeenByPath(trailer.substr(2), again);
  if (again.seenBy.size() > lists.seenBy.size() || again.path.size() > lists.path.size()) __builtin_trap();
  return 0;
}
