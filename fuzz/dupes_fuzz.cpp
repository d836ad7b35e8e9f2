// Fuzzing ek on the duplicate file.
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ek::fuzz::RunNode({"TOSS", "-q", "-b"}, "Rivazid.Dat", ek::fuzz::Bytes(data, size));
  return 0;
}
