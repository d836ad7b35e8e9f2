// Writing a stored message as the next numbered file of a message directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "msgbase/msg_header.h"

namespace ek {

class Host;
struct Log;

class File;

// Creates the file of the next free message number of a directory, "<n>.Msg"
// with the number `counter` holds, never replacing a file that exists: a
// taken number is stepped over. The counter moves past every number tried;
// `name` is the last name tried. Prints "#%04u " per number when showNumber
// and verbose. None when the file cannot be created (the host's error text
// then tells why).
std::unique_ptr<File> CreateNextMessageFile(Host& host, Log& log, std::string_view directory,
                                            uint16_t& counter, std::string& name,
                                            bool showNumber);

// The bytes of a stored message file: the 190-byte header, the prefix, the
// text, the extra text (each up to its first NUL) and one NUL.
std::string StoredMessageBytes(const MsgHeader& header, std::string_view text,
                               std::string_view extra, std::string_view prefix = {});

// The same bytes made in `bytes` (its room kept).
void BuildStoredMessageBytes(std::string& bytes, const MsgHeader& header, std::string_view text,
                             std::string_view extra, std::string_view prefix = {});

enum class StoredCopy {
  kNone,         // no file holds the message
  kWhole,        // a file holds it whole
  kTornRemoved,  // a file held its beginning only and was deleted
};

// Whether a message was stored already, as the file of `number` or of one
// of the next numbers present (a taken number is stepped over): a file
// whose bytes equal `bytes` apart from the header's two dates holds it
// whole; one that holds their beginning only (a write cut short) is
// deleted. Looks no further than the first number without a file. The
// number of a whole copy is left in `wholeAt` when given.
StoredCopy FindStoredCopy(Host& host, Log& log, std::string_view directory, uint16_t number,
                          std::string_view bytes, uint16_t* wholeAt = nullptr);

enum class StoreResult {
  kStored,      // the whole message is in its file
  kNotCreated,  // no file could be created: logged, the message is not stored
  kWriteFailed, // the file was created but not written whole (disk full)
};

// Creates the next message file "<directory>\<n>.Msg" holding the 190-byte
// header, the prefix, the text, the extra text and one NUL at the very end.
// Each of prefix, text and extra ends at its first NUL (or the end of the
// view); an empty prefix or extra is absent. `counter` is the caller's
// next-number counter: 0 is first set from NextMessageNumber; it is advanced
// past every number tried, also when the write fails. Prints "#%04u " when
// verbose.
//
// A number whose file already exists (written meanwhile by another program)
// is never overwritten: the next free number is taken instead.
//
// A directory whose 65535 is taken has no number left: nothing is created
// (never 0.Msg) and the message is not stored, as when its file cannot be
// created. A file that cannot be created is logged ("!Error: Can't create message"
// and the file name). A file not written whole is deleted again. The
// caller decides what a short write means for the
// run (StoreMessage in run/ stops it as disk full).
StoreResult WriteStoredMessage(Host& host, Log& log, const MsgHeader& header,
                               std::string_view text, std::string_view extra,
                               std::string_view directory, uint16_t& counter,
                               std::string_view prefix = {});

}  // namespace ek
