// Fuzzing ek on the routing file: read by a PACK run and carried out (no
// child program runs on the fuzz node).
#include "fuzz/fuzz_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ek::fuzz::RunNode({"PACK", "-q"}, "Route.Cfg", ek::fuzz::Bytes(data, size));
  return 0;
}
