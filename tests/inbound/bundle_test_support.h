// Archives for the bundle tests: byte-built LHA and ARC archives, and the
// real archivers run in a directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ek::test {

struct LhaMember {
  std::string name;
  std::string data;
  // "-lh0-" stores the data; "-lh5-" codes it, which this builder can do
  // only for data made of one repeated byte.
  std::string method = "-lh0-";
};

// A level-0 LHA archive of the members, with its end byte.
std::string LhaArchive(const std::vector<LhaMember>& members);

// A 29-byte ARC member header: 0x1A, the method, the name (13 bytes), the
// compressed size, date, time, CRC and the original size (= compressed).
std::string ArcHeader(uint8_t method, std::string_view name, uint32_t compressedSize);

// Runs a program with its output discarded, in `directory`; its exit code
// (-1 when it cannot be started).
int RunTool(const std::string& directory, const std::vector<std::string>& argv);

}  // namespace ek::test
