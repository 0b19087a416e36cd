#pragma once
// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final XOR, sent low byte first.
#include <cstddef>
#include <cstdint>

// Table-driven form, used for the firmware-upgrade frames.
std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t length);
// Bitwise form, used for Modbus RTU messages; gives the same value.
std::uint16_t Crc16ModbusBitwise(const std::uint8_t* data, std::size_t length);
