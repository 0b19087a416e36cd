/*
 * Computes the CRC-16/MODBUS checksum in two forms that give the same value. The table-driven form
 * looks up two 256-entry byte tables, which are built at compile time by running each byte value
 * through eight shift steps. The bitwise form runs those eight steps per input byte through
 * StepBits. Both start from 0xFFFF and take the bytes in order, so a zero length returns 0xFFFF.
 */
#include "quenvar/acquisition/protocol/crc16.h"

#include <array>

namespace {

constexpr std::uint16_t kPolynomial = 0xA001;

std::uint16_t StepBits(std::uint16_t crc) {
  // Each step shifts the reflected register right one bit and XORs in the polynomial when the bit
  // shifted out was 1.
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ kPolynomial) : crc >> 1;
  return crc;
}

// The classic pair of tables: high and low byte of the CRC after one input byte.
struct Tables {
  std::array<std::uint8_t, 256> hi{};
  std::array<std::uint8_t, 256> lo{};
  constexpr Tables() {
    for (int i = 0; i < 256; ++i) {
      std::uint16_t crc = static_cast<std::uint16_t>(i);
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ kPolynomial) : static_cast<std::uint16_t>(crc >> 1);
      lo[i] = static_cast<std::uint8_t>(crc & 0xFF);
      hi[i] = static_cast<std::uint8_t>(crc >> 8);
    }
  }
};
constexpr Tables kTables;

}  // namespace

std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t length) {
  std::uint8_t lo = 0xFF;
  std::uint8_t hi = 0xFF;
  for (std::size_t i = 0; i < length; ++i) {
    // The index is the CRC's low byte XOR the input byte. The old high byte moves down into the
    // low position and is XORed with the table's eight-step result for that index.
    const std::uint8_t index = lo ^ data[i];
    lo = hi ^ kTables.lo[index];
    hi = kTables.hi[index];
  }
  // The low byte stays in bits 0 to 7, matching the bitwise form's result.
  return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint16_t Crc16ModbusBitwise(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) crc = StepBits(static_cast<std::uint16_t>(crc ^ data[i]));
  return crc;
}
