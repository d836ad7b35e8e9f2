#include "config/routing_defines.h"

namespace ek {

namespace {

// Replaces each occurrence of `pattern`; `keep` characters at each end of
// the pattern stay (the blanks around a bare name). The search goes on from
// the start of the inserted value, so a value holding its own name is
// replaced again until the length test stops it. False when the length test
// stopped the substitution.
bool ReplaceAll(std::string& line, const std::string& pattern, size_t keep, const RoutingDefine& def,
                size_t limit) {
  size_t from = 0;
  for (;;) {
    size_t at = line.find(pattern, from);
    if (at == std::string::npos) return true;
    if (line.size() + def.value.size() - def.name.size() > limit) return false;
    size_t start = at + keep;
    size_t length = pattern.size() - 2 * keep;
    if (line.compare(start, length, def.value) == 0) {
      // Replacing the text by itself would find it here again for ever.
      from = start + def.value.size();
      continue;
    }
    line.replace(start, length, def.value);
    from = start;
  }
}

}  // namespace

void SubstituteDefines(std::string& line, size_t limit, const std::vector<RoutingDefine>& defines) {
  line.insert(line.begin(), ' ');
  if (line.back() == '\n') {
    line.back() = ' ';
  } else {
    line.push_back(' ');
  }
  bool room = true;
  for (size_t i = 0; room && i < defines.size(); ++i) {
    room = ReplaceAll(line, " " + defines[i].name + " ", 1, defines[i], limit);
  }
  for (size_t i = 0; room && i < defines.size(); ++i) {
    room = ReplaceAll(line, "(" + defines[i].name + ")", 0, defines[i], limit);
  }
  line.back() = '\n';
}

}  // namespace ek
