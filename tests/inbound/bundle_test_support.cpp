/*
 * Builds small LHA and ARC archives byte by byte and runs real archivers through the shell, so
 * that tests have both controlled and genuine input. LhaArchive packs or stores each member, then
 * puts a checksummed header in front of it. RunTool first asks ToolInstalled, so a missing
 * archiver fails the test with the name of its package.
 */
#include "inbound/bundle_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "exec/shell_quote.h"
#include "platform/posix_host.h"

namespace ek::test {

namespace {

// Low byte first: 0x5A2C in 2 bytes gives 2C 5A. Bytes beyond the count are dropped.
void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint16_t Crc16(std::string_view data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    // The polynomial 0x8005 in reflected form, so bits leave at the low end.
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// The -lh5- code of data made of one byte: one block whose code tables each
// hold a single symbol, so every literal takes no bits.
std::string Lh5OneByte(const std::string& data) {
  // The fields come to 52 bits and the padding adds 4, so the whole code of 56 bits fits in this
  // variable and yields 7 bytes.
  uint64_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int width) {
    bits = (bits << width) | value;
    count += width;
  };
  // The 16-bit field limits the data to 65535 bytes.
  put(static_cast<uint32_t>(data.size()), 16);  // codes in the block
  put(0, 5);                                   // code-length table: one symbol,
  put(0, 5);                                   //   symbol 0
  put(0, 9);                                   // literal table: one symbol,
  put(static_cast<unsigned char>(data[0]), 9); //   the byte itself
  put(0, 4);                                   // offset table: one symbol,
  put(0, 4);                                   //   symbol 0
  int pad = (8 - count % 8) % 8;
  bits <<= pad;
  count += pad;
  std::string out;
  for (int shift = count - 8; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
  return out;
}

}  // namespace

std::string LhaArchive(const std::vector<LhaMember>& members) {
  std::string archive;
  for (const LhaMember& m : members) {
    std::string packed = m.method == "-lh5-" ? Lh5OneByte(m.data) : m.data;
    std::string body = m.method;
    PutLe(body, static_cast<uint32_t>(packed.size()), 4);
    PutLe(body, static_cast<uint32_t>(m.data.size()), 4);
    PutLe(body, 0x5A2C6000, 4);  // DOS date and time
    body += '\x20';              // attribute
    body += '\0';                // header level
    // One byte holds the name's length and another the header size, which is 22 plus that length,
    // so a name may have at most 233 characters.
    body += static_cast<char>(m.name.size());
    body += m.name;
    PutLe(body, Crc16(m.data), 2);
    // The checksum covers the header after its first two bytes, so the body must be complete
    // before the size and the sum are written.
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    archive += static_cast<char>(body.size());
    archive += static_cast<char>(sum & 0xFF);
    archive += body;
    archive += packed;
  }
  archive += '\0';
  return archive;
}

std::string ArcHeader(uint8_t method, std::string_view name, uint32_t compressedSize) {
  std::string header = "\x1A";
  header += static_cast<char>(method);
  // At most 12 characters, so that the 13-byte field ends with a NUL.
  std::string field(name.substr(0, 12));
  field.resize(13, '\0');
  header += field;
  PutLe(header, compressedSize, 4);
  PutLe(header, 0x5A2C, 2);  // date
  PutLe(header, 0x6000, 2);  // time
  PutLe(header, 0, 2);       // CRC
  PutLe(header, compressedSize, 4);
  return header;
}

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The Debian package of an archiver, from tools/archivers.txt.
std::string PackageOf(const std::string& program) {
  std::ifstream list(std::string(EK_SOURCE_DIR) + "/tools/archivers.txt");
  for (std::string line; std::getline(list, line);) {
    std::istringstream words(line);
    std::string name, package;
    if (words >> name >> package && name == program) return package;
  }
  // Also reached when the list cannot be opened; the program's own name then stands for the
  // package.
  return program;
}

}  // namespace

::testing::AssertionResult ToolInstalled(const std::string& program) {
  // A program given with a slash is accepted unchecked, as PATH is not searched for it.
  if (program.find('/') != std::string::npos || OnPath(program)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the archiver '" << program
                                       << "' is not installed; install the Debian package "
                                       << PackageOf(program);
}

int RunTool(const std::string& directory, const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  if (::testing::AssertionResult installed = ToolInstalled(argv[0]); !installed) {
    ADD_FAILURE() << installed.message();
    return 127;
  }
  std::string command = "exec";
  for (const std::string& arg : argv) command += " " + QuoteForShell(arg);
  // Empty input makes an archiver that asks a question meet end of file instead of waiting.
  command += " >/dev/null 2>&1 </dev/null";
  PosixHost host;
  if (!host.changeDirectory(directory)) return -1;
  return host.spawn({"/bin/sh", "-c", command}).code;
}

}  // namespace ek::test
