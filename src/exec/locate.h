// Finding files and programs the way the command runner needs them: a
// canonical full path plus a word that says what the name held and what was
// found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ek {

class Host;
struct CommandRunnerState;

// Bits of a non-negative locator word. The high byte (masked to 0x7F) holds
// the attribute byte of the found file or directory; a drive root sets 0x1000.
enum : uint16_t {
  kLocWildcard = 0x0001,   // the name part holds "?" or "*"
  kLocExtension = 0x0002,  // the name has an extension
  kLocFileName = 0x0004,   // the name has a file name
  kLocDirectory = 0x0008,  // the name has a directory part
  kLocDrive = 0x0010,      // the name has a drive letter
  kLocExists = 0x0020,     // the named file exists (and is not a directory)
  kLocIsDirectory = 0x1000,  // directory attribute, or a drive root
  kLocReadOnly = 0x0100,     // read-only attribute
};

// Negative locator and program-locator results.
enum : int16_t {
  kLocNoCurrentDir = -1,   // current directory of the drive unreadable
  kLocPathNotFound = -2,   // directory part (or the named entry) missing
  kLocWildcardName = -3,   // wildcard or no file name (programs only)
  kLocBadDrive = -4,       // drive letter not A-Z
  kLocPathTooLong = -5,    // directory part longer than the limit
  kLocCriticalError = -6,  // device error while looking
  kLocNoInterpreter = -7,  // empty program name and no interpreter known
  kLocNoMemory = -8,       // no memory for the copy of PATH
};

// Longest directory part a spec may have. Host paths are longer than DOS
// ones, so the limit is the host's path length rather than 66.
constexpr size_t kMaxDirectoryPart = 4095;

// Parses `spec` (optional drive, directory part, name, extension) and looks
// the file up. Returns the locator word, or a negative error; `fullPath`
// gets the canonical host path (a found directory ends with "/"), or is
// emptied on error.
int16_t LocateFile(Host& host, std::string_view spec, std::string& fullPath);

// Program kinds returned by LocateProgram.
enum : int16_t {
  kProgramNotFound = 0,
  kProgramBinary = 1,       // .COM, .EXE, any other extension, or none
  kProgramBatch = 2,        // .BAT
  kProgramEmptyName = 3,    // empty name, an interpreter is known
};

// Finds a program: with an extension that file; without one NAME.COM,
// NAME.EXE, NAME.BAT and then NAME itself (host programs carry no
// extension). A name with a drive or directory part is looked up there
// only; a bare name is searched along PATH (not in the current directory,
// where inbound archives are unpacked). On success `path` holds the full
// host path, extension included.
int16_t LocateProgram(Host& host, const CommandRunnerState& runner, std::string& path);

}  // namespace ek
