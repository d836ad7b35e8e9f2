// Fuzzing ek on a packet in the inbound.
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ek::fuzz::RunNode({"TOSS", "-q", "-b"}, "Inbound/00000001.PKT", ek::fuzz::Bytes(data, size));
  return 0;
}
