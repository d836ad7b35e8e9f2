// Fuzzing ek on the record of the outbound change in hand (EKPACK.JNL),
// read and acted on at the start of a PACK run.
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ek::fuzz::RunNode({"PACK", "-q"}, "EKPACK.JNL", ek::fuzz::Bytes(data, size));
  return 0;
}
