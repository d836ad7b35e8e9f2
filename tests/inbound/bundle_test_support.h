// Archives for the bundle tests: byte-built LHA and ARC archives, and the
// real archivers run in a directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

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

// Whether an archiver the tests run is on PATH; the failure names the Debian
// package to install ("arj" is in package arj, "lha" in lhasa, ...). A test
// that needs an archiver fails with this text when it is missing; it is
// never skipped. tools/archivers.txt lists the archivers and packages.
::testing::AssertionResult ToolInstalled(const std::string& program);

// Runs a program with its output discarded, in `directory`; its exit code
// (-1 when it cannot be started). A missing program is a test failure
// that names its package (ToolInstalled), and gives 127.
int RunTool(const std::string& directory, const std::vector<std::string>& argv);

}  // namespace ek::test
