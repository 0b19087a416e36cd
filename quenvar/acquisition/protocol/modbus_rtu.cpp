/*
 * Builds Modbus RTU read requests for slave 1, function 3, and sorts incoming bytes into known
 * replies by their byte-count byte. Requests get a CRC appended, and only the 8-byte reply has its
 * CRC checked.
 */
#include "quenvar/acquisition/protocol/modbus_rtu.h"

#include "quenvar/acquisition/protocol/crc16.h"

ModbusRequest MakeModbusRequest(std::uint16_t firstRegister, std::uint16_t count) {
  // Register and count go in big-endian. The CRC over the first six bytes follows, low byte first.
  ModbusRequest r{0x01,
                  0x03,
                  static_cast<std::uint8_t>(firstRegister >> 8),
                  static_cast<std::uint8_t>(firstRegister),
                  static_cast<std::uint8_t>(count >> 8),
                  static_cast<std::uint8_t>(count),
                  0,
                  0};
  const std::uint16_t crc = Crc16ModbusBitwise(r.data(), 6);
  r[6] = static_cast<std::uint8_t>(crc);
  r[7] = static_cast<std::uint8_t>(crc >> 8);
  return r;
}

ModbusReply ClassifyModbusReply(const std::uint8_t* data, std::size_t size, std::size_t* length) {
  *length = 0;
  static const std::uint8_t kHead[2] = {0x01, 0x03};
  // Only as many head bytes as have arrived are compared, so an empty buffer or a lone 0x01 is
  // incomplete rather than unknown.
  for (std::size_t i = 0; i < size && i < 2; ++i)
    if (data[i] != kHead[i]) return ModbusReply::kUnknown;
  if (size < 3) return ModbusReply::kIncomplete;
  std::size_t need = 0;
  // A reply's length is its byte count plus address, function, count byte and two CRC bytes. For
  // example, 8 gives 13.
  switch (data[2]) {
    case 2:
      need = 7;
      break;
    case 8:
      need = 13;
      break;
    case 14:
      need = 19;
      break;
    default:
      return ModbusReply::kUnknown;
  }
  if (size < need) return ModbusReply::kIncomplete;
  *length = need;
  // `length` is already set, so a reply with a bad CRC still tells the caller how many bytes to
  // drop. The CRC covers the first 11 bytes.
  if (data[2] == 8) {
    const std::uint16_t crc = Crc16ModbusBitwise(data, 11);
    if (data[11] != static_cast<std::uint8_t>(crc) || data[12] != static_cast<std::uint8_t>(crc >> 8))
      return ModbusReply::kBadCrc;
  }
  return ModbusReply::kComplete;
}
