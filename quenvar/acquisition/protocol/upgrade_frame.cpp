/*
 * Builds the firmware-upgrade frames. Each builder starts from a CCommand::Make frame of its
 * command id, writes its fields at the header's offsets, and seals the frame last with a checksum.
 * UpgradeChunkCount gives how many BuildUpgradeChunk indices cover an image.
 */
#include "quenvar/acquisition/protocol/upgrade_frame.h"

#include <algorithm>
#include <cstring>

#include "quenvar/acquisition/protocol/crc16.h"

namespace {

// The CRC-16/MODBUS covers bytes 0 to kUpgradeCrcAt - 1, so sealing must come after every field is
// written; a field changed afterwards would leave a stale checksum.
void SealUpgradeFrame(CCommand& frame) {
  std::uint8_t* f = frame.GetBuffer();
  PutLeU16(f + kUpgradeCrcAt, Crc16Modbus(f, kUpgradeCrcAt));
}

}  // namespace

CCommand BuildUpgradeControl(std::uint8_t step, std::uint32_t imageLength) {
  CCommand frame = CCommand::Make(CID_UPGRADE_CTRL);
  std::uint8_t* f = frame.GetBuffer();
  f[kUpgradeStepAt] = step;
  PutLeU32(f + kUpgradeLengthAt, imageLength);
  SealUpgradeFrame(frame);
  return frame;
}

CCommand BuildUpgradeChunk(const std::uint8_t* image, std::size_t imageLength, std::uint32_t index) {
  CCommand frame = CCommand::Make(CID_UPGRADE_DATA);
  std::uint8_t* f = frame.GetBuffer();
  const std::size_t offset = static_cast<std::size_t>(index) * kUpgradeChunkBytes;
  // A 100-byte image gives chunk lengths 48, 48 and 4 for indices 0, 1 and 2. Index 3 (offset 144)
  // gives 0: an empty chunk that still carries its offset.
  const std::size_t length = offset < imageLength ? std::min(kUpgradeChunkBytes, imageLength - offset) : 0;
  f[kUpgradeChunkLengthAt] = static_cast<std::uint8_t>(length);
  PutLeU32(f + kUpgradeOffsetAt, static_cast<std::uint32_t>(offset));
  if (length > 0) std::memcpy(f + kUpgradeDataAt, image + offset, length);
  SealUpgradeFrame(frame);
  return frame;
}

std::uint32_t UpgradeChunkCount(std::size_t imageLength) {
  // Rounds up: 100 bytes give (100 + 47) / 48 = 3 chunks, and 0 bytes give 0.
  return static_cast<std::uint32_t>((imageLength + kUpgradeChunkBytes - 1) / kUpgradeChunkBytes);
}
