#pragma once
// The firmware-upgrade frames: the start and end frames that bracket an image, and the chunks
// that carry it 48 bytes at a time. Each carries a CRC-16/MODBUS over bytes 0-55, low byte first
// at 56; a collector in its loader answers each with an exact copy.
#include <cstddef>
#include <cstdint>

#include "quenvar/acquisition/protocol/collector_frame.h"

constexpr std::size_t kUpgradeChunkBytes = 48;
// Start and end frames: the step at 4, the image length (32 bits) at 5.
constexpr std::size_t kUpgradeStepAt = 4;
constexpr std::size_t kUpgradeLengthAt = 5;
// Chunks: the chunk's length at 3, its offset in the image (32 bits) at 4, its bytes from 8.
constexpr std::size_t kUpgradeChunkLengthAt = 3;
constexpr std::size_t kUpgradeOffsetAt = 4;
constexpr std::size_t kUpgradeDataAt = 8;
constexpr std::size_t kUpgradeCrcAt = 56;

enum : std::uint8_t { kUpgradeStart = 250, kUpgradeEnd = 240 };

// A start or end frame for an image of `imageLength` bytes.
CCommand BuildUpgradeControl(std::uint8_t step, std::uint32_t imageLength);
// The chunk at `index`: offset index x 48, 48 bytes or what is left of the image, zero after.
CCommand BuildUpgradeChunk(const std::uint8_t* image, std::size_t imageLength, std::uint32_t index);
// Chunks of an image: its length / 48, one more for a remainder.
std::uint32_t UpgradeChunkCount(std::size_t imageLength);
