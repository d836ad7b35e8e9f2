// Fuzzing ek on a stored message in the netmail directory.
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ek::fuzz::RunNode({"TOSS", "-q", "-b"}, "Netmail/2.Msg", ek::fuzz::Bytes(data, size));
  return 0;
}
