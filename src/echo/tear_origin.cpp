/*
 * Picks the origin text and address for the current area and ends a message with the tear and
 * origin lines. ChooseOrigin keeps its last result in run.echo.origin and goes to the disk through
 * ReadOriginChoice when the area's directory differs from the one kept. The address is turned into
 * text at that moment, so AppendTearAndOrigin works on finished strings and needs no
 * configuration.
 */
#include "echo/tear_origin.h"

#include <cstdlib>
#include <memory>

#include "base/format.h"
#include "base/path_text.h"
#include "base/text_edit.h"
#include "config/area_table.h"
#include "run/run_state.h"

namespace ek {

namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 31;
constexpr size_t kOriginFileMinimum = 3;  // a file of 2 bytes or fewer is not used

// The number of an extension: its leading digits ("" and "abc" are 0).
size_t ExtensionNumber(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  size_t number = 0;
  // The bound keeps a long run of digits from overflowing: "12345" stops at 1234.
  for (size_t i = dot + 1; i < name.size() && IsDigit(name[i]) && number < 1000; ++i) {
    number = number * 10 + static_cast<size_t>(name[i] - '0');
  }
  return number;
}

// Entry 0 of the AKA list is never used here, since 0 stands for the main address.
NetAddress AddressNumber(const Config& cfg, size_t n) {
  if (n == 0 || n >= cfg.akas.size()) return cfg.mainAddress;
  return cfg.akas[n];
}

// The origin file's choice for a directory, read from the disk.
OriginChoice ReadOriginChoice(RunState& run, const std::string& directory) {
  const Config& cfg = run.cfg;
  OriginChoice choice{run.areas.originText, cfg.mainAddress};
  std::vector<DirEntry> files = run.host.list(JoinPath(run.log.pathForm, directory, "origin.*"));
  if (files.empty()) return choice;
  const size_t n = ExtensionNumber(files.front().name);
  // An empty AKA list counts as one address, so "origin.0" still works; with three entries
  // "origin.2" is taken and "origin.3" refused.
  const size_t addresses = cfg.akas.empty() ? 1 : cfg.akas.size();
  if (n >= addresses) return choice;
  choice.address = AddressNumber(cfg, n);

  std::unique_ptr<File> file = run.host.open(JoinPath(run.log.pathForm, directory, files.front().name), OpenMode::Read);
  // From here on a failure keeps the address N selected and falls back on the text alone.
  if (!file) return choice;
  char bytes[kMaxOriginTextLength];
  long got = 0;
  // A read may deliver less than asked, so reading goes on until the buffer is full or nothing
  // more comes.
  while (got < static_cast<long>(sizeof bytes)) {
    long part = file->read(bytes + got, sizeof bytes - static_cast<size_t>(got));
    if (part <= 0) break;
    got += part;
  }
  if (got < static_cast<long>(kOriginFileMinimum)) return choice;
  std::string text(bytes, static_cast<size_t>(got));
  text = text.substr(0, text.find('\x1A'));
  // The first line only, whatever its line end.
  text = text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3)));
  choice.text = text;
  return choice;
}

}  // namespace

// The reference points into the run state and its content changes once another directory is asked
// for.
const EchoExportState::ChosenOrigin& ChooseOrigin(RunState& run) {
  const std::string& directory = run.areas.current.directory;
  std::optional<EchoExportState::ChosenOrigin>& cached = run.echo.origin;
  if (!cached || cached->directory != directory) {
    OriginChoice choice = ReadOriginChoice(run, directory);
    cached = EchoExportState::ChosenOrigin{directory, std::move(choice.text), choice.address,
                                           OriginAddress(choice.address, run.cfg.bossNode)};
  }
  return *cached;
}

// Chosen 2:280/15 gives "2:280/15.0", or "2:280/100.15" under boss 2:280/100.
std::string OriginAddress(const NetAddress& chosen, const NetAddress& bossNode) {
  // zone:net/node.point
  const bool boss = bossNode.zone != kNoAddress;
  const NetAddress& node = boss ? bossNode : chosen;
  std::string out = std::to_string(node.zone);
  out += ':';
  out += std::to_string(node.net);
  out += '/';
  out += std::to_string(node.node);
  out += '.';
  out += boss ? std::to_string(chosen.node) : "0";
  return out;
}

size_t AppendTearAndOrigin(std::string& text, std::string_view originText, std::string_view address,
                           size_t* kept) {
  static const std::string kTear = Format("\r\n\r\n\r\n--- EK v%d.%02d \r\n", kVersionMajor, kVersionMinor);
  size_t end = text.size();
  while (end > 1 && IsWhite(text[end - 1])) --end;
  text.resize(end);
  if (kept) *kept = end;
  text += kTear;
  // For "Hi" and two blanks, `kept` is 2 and this offset 23, after 21 characters of tear text.
  const size_t origin = text.size();
  text += " * Origin: ";
  text += originText;
  text += " (";
  text += address;
  text += ")\r\n";
  return origin;
}

}  // namespace ek
