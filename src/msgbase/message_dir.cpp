/*
 * Translates between 16-bit message numbers and the *.MSG files of a directory. Both directory
 * scans take an entry's number from the leading digits of its name; one reduces the numbers to the
 * next one to use, the other collects them up to a limit. Paths are built the opposite way, from
 * number to name, by one routine that the rest share.
 */
#include "msgbase/message_dir.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "log/log.h"
#include "platform/host.h"
#include "base/text_edit.h"

namespace ek {

namespace {

// The number at the start of a message file name, when the name begins with
// a digit and the number fits 16 bits.
std::optional<uint16_t> LeadingNumber(std::string_view name) {
  if (name.empty() || !IsDigit(name.front())) return std::nullopt;
  uint32_t value = 0;
  for (char c : name) {
    // Digits end at the first other character, so "12ab.MSG" counts as 12.
    if (!IsDigit(c)) break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Tested after each digit, so value stays at or below 655359 and cannot wrap, however long the
    // digit run.
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::vector<DirEntry> ListMessageFiles(Host& host, std::string_view directory) {
  std::string pattern(directory);
  pattern += "\\*.MSG";  // a host call: the form of texts does not matter
  return host.list(pattern, 0);
}

}  // namespace

std::string MessageFileName(PathForm form, std::string_view directory, uint16_t number) {
  std::string name;
  SetMessageFileName(name, form, directory, number);
  return name;
}

void SetMessageFileName(std::string& out, PathForm form, std::string_view directory, uint16_t number) {
  char leaf[12];  // "65535.Msg"
  // Five digits hold 65535, so the conversion cannot fail; it writes no NUL, and end is where the
  // suffix goes.
  char* end = std::to_chars(leaf, leaf + 5, number).ptr;
  std::memcpy(end, ".Msg", 4);
  JoinPathTo(out, form, directory, std::string_view(leaf, static_cast<size_t>(end + 4 - leaf)));
}

uint16_t NextMessageNumber(Host& host, std::string_view directory) {
  uint16_t highest = 0;
  for (const DirEntry& entry : ListMessageFiles(host, directory)) {
    std::optional<uint16_t> number = LeadingNumber(entry.name);
    if (!number) continue;
    // An empty file does not raise the highest number: with 6.MSG filled and 7.MSG empty, the
    // result is 7.
    if (entry.size == 0) {
      std::string path(directory);
      path += '\\';
      path += entry.name;
      host.remove(path);
    } else if (*number > highest) {
      highest = *number;
    }
  }
  // 65535 + 1 wraps to 0, which WriteStoredMessage takes as a full directory.
  return static_cast<uint16_t>(highest + 1);
}

std::vector<uint16_t> ListMessageNumbers(Host& host, Log& log, std::string_view directory,
                                         size_t capacity) {
  std::vector<uint16_t> numbers;
  for (const DirEntry& entry : ListMessageFiles(host, directory)) {
    if (numbers.size() >= capacity) break;
    std::optional<uint16_t> number = LeadingNumber(entry.name);
    if (!number) continue;
    if (entry.size > kMaxListedMessageSize) {
      LogMessage(log, Format("!Warning: %s is too big",
                             MessageFileName(log.pathForm, directory, *number).c_str()));
      continue;
    }
    numbers.push_back(*number);
  }
  return numbers;
}

}  // namespace ek
