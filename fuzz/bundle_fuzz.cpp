// Fuzzing ek on a bundle in the inbound (archive type and ARC member walk).
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ek::fuzz::RunNode({"UNPACK", "-q"}, "Inbound/0000000A.MO0", ek::fuzz::Bytes(data, size));
  return 0;
}
