#include "msgbase/stored_message.h"

#include <cstring>
#include <memory>
#include <string>

#include "log/log.h"
#include "platform/host.h"
#include "msgbase/message_dir.h"

namespace ek {

namespace {

// How many taken numbers in a row are stepped over before giving up.
constexpr int kMaxTakenNumbers = 100;

// The stored header's dateWritten and dateArrived words.
constexpr size_t kDatesAt = 176;
constexpr size_t kDatesEnd = 184;

std::string_view UpToNul(std::string_view text) {
  if (text.empty()) return text;
  const void* nul = std::memchr(text.data(), '\0', text.size());
  return nul ? text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()))
             : text;
}

}  // namespace

void BuildStoredMessageBytes(std::string& bytes, const MsgHeader& header, std::string_view text,
                             std::string_view extra, std::string_view prefix) {
  prefix = UpToNul(prefix);
  text = UpToNul(text);
  extra = UpToNul(extra);
  // Sized once (room kept from an earlier message is not cleared first),
  // then every byte is written.
  bytes.resize(kMsgHeaderSize + prefix.size() + text.size() + extra.size() + 1);
  char* at = bytes.data();
  EncodeMsgHeader(header, reinterpret_cast<uint8_t*>(at));
  at += kMsgHeaderSize;
  for (std::string_view part : {prefix, text, extra}) {
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  *at = '\0';
}

std::string StoredMessageBytes(const MsgHeader& header, std::string_view text,
                               std::string_view extra, std::string_view prefix) {
  std::string bytes;
  BuildStoredMessageBytes(bytes, header, text, extra, prefix);
  return bytes;
}

StoredCopy FindStoredCopy(Host& host, Log& log, std::string_view directory, uint16_t number,
                          std::string_view bytes, uint16_t* wholeAt) {
  // The header's two dates are left out of the comparison.
  auto same = [&](std::string_view file) {
    for (size_t i = 0; i < file.size(); ++i) {
      if (i >= kDatesAt && i < kDatesEnd) continue;
      if (file[i] != bytes[i]) return false;
    }
    return true;
  };
  StoredCopy found = StoredCopy::kNone;
  for (int tried = 0; tried < kMaxTakenNumbers && number != 0; ++tried, ++number) {
    const std::string name = MessageFileName(log.pathForm, directory, number);
    std::unique_ptr<File> file = host.open(name, OpenMode::Read);
    if (!file) break;
    const int64_t size = file->size();
    if (size < 0 || size > static_cast<int64_t>(bytes.size())) continue;
    std::string content(static_cast<size_t>(size), '\0');
    if (!file->readFully(content.data(), content.size())) continue;
    file.reset();
    if (!same(content)) continue;
    if (content.size() == bytes.size()) {
      if (wholeAt) *wholeAt = number;
      return StoredCopy::kWhole;
    }
    // Begun but not written whole: it goes.
    if (host.remove(name)) found = StoredCopy::kTornRemoved;
  }
  return found;
}

std::unique_ptr<File> CreateNextMessageFile(Host& host, Log& log, std::string_view directory,
                                            uint16_t& counter, std::string& name,
                                            bool showNumber) {
  for (int tried = 1;; ++tried) {
    uint16_t number = counter;
    if (number == 0) return nullptr;  // past 65535: the numbers are used up
    if (showNumber) ProgressFormat(log, "#%04u ", static_cast<unsigned>(number));
    SetMessageFileName(name, log.pathForm, directory, number);
    counter = static_cast<uint16_t>(number + 1);
    if (std::unique_ptr<File> file = host.open(name, OpenMode::CreateNew)) return file;
    if (!host.exists(name)) {
      // Not a taken number: open as a plain create, which either succeeds
      // after all or fails again and leaves the true error text.
      return host.open(name, OpenMode::Create);
    }
    if (tried == kMaxTakenNumbers) return nullptr;
  }
}

StoreResult WriteStoredMessage(Host& host, Log& log, const MsgHeader& header,
                               std::string_view text, std::string_view extra,
                               std::string_view directory, uint16_t& counter,
                               std::string_view prefix) {
  if (counter == 0) counter = NextMessageNumber(host, directory);
  if (counter == 0) {
    // 65535 is taken: the numbering has no room, and 0 is no message number.
    const std::string dir(directory);
    Progress(log, "\n");
    LogMessage(log, "!Error: Can't create message");
    LogMessage(log, Format("!No message number left in %s: %s\\65535.Msg exists", dir.c_str(), dir.c_str()));
    return StoreResult::kNotCreated;
  }

  // The name and the bytes are made in room kept from one message to the
  // next.
  static std::string name;
  std::unique_ptr<File> file = CreateNextMessageFile(host, log, directory, counter, name, true);
  if (!file) {
    Progress(log, "\n");
    LogMessage(log, "!Error: Can't create message");
    LogSystemError(log, name);
    host.print(name + "\n");
    return StoreResult::kNotCreated;
  }

  // One write of the whole file: header, prefix, text, extra text, NUL.
  static std::string bytes;
  BuildStoredMessageBytes(bytes, header, text, extra, prefix);
  bool written = file->writeAll(bytes);
  bool closed = file->close();
  if (written && closed) return StoreResult::kStored;
  // No torn or empty message is left behind.
  file.reset();
  host.remove(name);
  return StoreResult::kWriteFailed;
}

}  // namespace ek
