/*
 * Converts a packet header between its struct and its 58-byte image, and fills its password field.
 * Encoder and decoder work from the same fixed offsets, so a layout change has to be made in both.
 * Values pass through unchecked; telling the header types apart is left to the users of the
 * struct.
 */
#include "msgbase/packet_header.h"

#include <algorithm>

#include "base/little_endian.h"

namespace ek {

namespace {

template <size_t N, typename T>
void PutBytes(uint8_t* out, size_t offset, const std::array<T, N>& field) {
  // The cast keeps the byte pattern for char and uint8_t elements alike, so a char of -1 becomes
  // 0xFF.
  for (size_t i = 0; i < N; ++i) out[offset + i] = static_cast<uint8_t>(field[i]);
}

template <size_t N, typename T>
void GetBytes(const uint8_t* in, size_t offset, std::array<T, N>& field) {
  for (size_t i = 0; i < N; ++i) field[i] = static_cast<T>(in[offset + i]);
}

}  // namespace

void EncodePacketHeader(const PacketHeader& h, uint8_t out[kPacketHeaderSize]) {
  Put16(out, 0, h.origNode);
  Put16(out, 2, h.destNode);
  Put16(out, 4, h.year);
  Put16(out, 6, h.month);
  Put16(out, 8, h.day);
  Put16(out, 10, h.hour);
  Put16(out, 12, h.minute);
  Put16(out, 14, h.second);
  Put16(out, 16, h.baud);
  Put16(out, 18, h.packetType);
  Put16(out, 20, h.origNet);
  Put16(out, 22, h.destNet);
  out[24] = h.productCode;
  out[25] = h.revision;
  PutBytes(out, 26, h.password);
  Put16(out, 34, h.origZone);
  Put16(out, 36, h.destZone);
  PutBytes(out, 38, h.origDomain);
  PutBytes(out, 46, h.destDomain);
  // The last field: 54 + 4 bytes reach exactly the header size of 58.
  PutBytes(out, 54, h.productData);
}

// Succeeds on whatever bytes it gets, so packetType must be tested by the caller.
void DecodePacketHeader(const uint8_t in[kPacketHeaderSize], PacketHeader& h) {
  h.origNode = Get16(in, 0);
  h.destNode = Get16(in, 2);
  h.year = Get16(in, 4);
  h.month = Get16(in, 6);
  h.day = Get16(in, 8);
  h.hour = Get16(in, 10);
  h.minute = Get16(in, 12);
  h.second = Get16(in, 14);
  h.baud = Get16(in, 16);
  h.packetType = Get16(in, 18);
  h.origNet = Get16(in, 20);
  h.destNet = Get16(in, 22);
  h.productCode = in[24];
  h.revision = in[25];
  GetBytes(in, 26, h.password);
  h.origZone = Get16(in, 34);
  h.destZone = Get16(in, 36);
  GetBytes(in, 38, h.origDomain);
  GetBytes(in, 46, h.destDomain);
  GetBytes(in, 54, h.productData);
}

void SetPacketPassword(PacketHeader& header, std::string_view password) {
  // Cleared first so that a shorter password leaves no tail of the old one: "AB" over "SECRET"
  // would otherwise read "ABCRET".
  header.password.fill('\0');
  std::copy_n(password.begin(), std::min(password.size(), header.password.size()),
              header.password.begin());
}

}  // namespace ek
