// A scratch node on which a fuzz target runs ek in-process, for one input
// at a time: the node's files are laid afresh, the input is written where
// the target says, and the run's end (ExitRun and the like) comes back as
// an exception instead of ending the process.
//
// The host is fenced in: files outside the node are neither opened,
// created, renamed nor deleted, no child program is run and the console is
// dropped, so a fuzzed configuration can name any path or command safely.
//
// A target is a few lines (see packet_fuzz.cpp):
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//     ek::fuzz::RunNode({"TOSS"}, "Inbound/00000001.PKT", ek::fuzz::Bytes(data, size));
//     return 0;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ek::fuzz {

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Lays out the node (Ek.Cfg, Areas.Bbs, the message, inbound and outbound
// directories), writes `bytes` as the node file `file` ("/" separated,
// replacing a standard file of that name), runs ek with `args` in the node
// and returns its exit code.
int RunNode(const std::vector<std::string>& args, std::string_view file, std::string_view bytes);

// The host path of the node directory (made on first use).
const std::string& NodeDirectory();

}  // namespace ek::fuzz
