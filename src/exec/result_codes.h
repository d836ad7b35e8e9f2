// Result codes of the external command runner. 0-255 is the exit code of
// the child; every larger value says why the command could not be run.
#pragma once

#include <cstdint>

namespace ek {

enum : uint16_t {
  kRunNoSwapTarget = 0x101,      // every allowed swap kind failed
  kRunMemoryLayout = 0x102,      // memory not laid out for swapping
  kRunNotFound = 0x200,          // program not found
  kRunNoCurrentDir = 0x201,      // current directory of the drive unreadable
  kRunPathNotFound = 0x202,      // directory part does not exist
  kRunWildcard = 0x203,          // wildcard or missing file name
  kRunBadDrive = 0x204,          // drive letter not A-Z
  kRunPathTooLong = 0x205,       // directory part too long
  kRunCriticalError = 0x206,     // critical error while looking
  kRunNoInterpreter = 0x207,     // no interpreter, or empty name without one
  kRunNoTailMemory = 0x208,      // no memory for the tail or the PATH copy
  kRunNoEnvMemory = 0x400,       // no memory for the environment block
  kRunBadSwapTarget = 0x500,     // prepared target of an unknown kind
  kRunMemoryChain = 0x501,       // memory chain damaged
  kRunSwapWrite = 0x502,         // writing to the swap target failed
};

}  // namespace ek
