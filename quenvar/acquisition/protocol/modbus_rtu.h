#pragma once
// Modbus RTU framing of the optical dissolved-oxygen unit: slave 1, function 3 (read holding
// registers), at 9600 baud on a USB-to-UART bridge. It shares the collector's receive path.
#include <array>
#include <cstddef>
#include <cstdint>

using ModbusRequest = std::array<std::uint8_t, 8>;

// 01 03 <register, big-endian> <count, big-endian> <CRC low> <CRC high>
ModbusRequest MakeModbusRequest(std::uint16_t firstRegister, std::uint16_t count);

constexpr std::uint16_t kModbusStatusRegister = 0x2500;       // 1 register
constexpr std::uint16_t kModbusMeasurementRegister = 0x2600;  // 4 registers: temperature, value
constexpr std::uint16_t kModbusInfoRegister = 0x0900;         // 7 registers

enum class ModbusReply {
  kIncomplete,  // a prefix of a reply the host knows; wait for more
  kComplete,    // `length` bytes form a reply
  kBadCrc,      // the 8-byte reply is complete but its CRC is wrong
  kUnknown,     // not a reply the host knows: flush
};

// Tells the replies apart by their byte count: 2 (7 bytes), 8 (13 bytes, CRC checked) and 14
// (19 bytes, CRC not checked).
ModbusReply ClassifyModbusReply(const std::uint8_t* data, std::size_t size, std::size_t* length);
