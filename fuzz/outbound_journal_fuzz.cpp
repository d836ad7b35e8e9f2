// Fuzzing ek on the outbound progress record a killed run leaves: read and
// acted on before a toss and scan.
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ek::fuzz::RunNode({"TOSS", "SCAN", "-q", "-b"}, "EKOUT.JNL", ek::fuzz::Bytes(data, size));
  return 0;
}
