// Fuzzing ek on the areas file.
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ek::fuzz::RunNode({"TOSS", "-q", "-b"}, "Areas.Bbs", ek::fuzz::Bytes(data, size));
  return 0;
}
