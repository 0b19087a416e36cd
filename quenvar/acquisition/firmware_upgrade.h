#pragma once
// The wire side of a collector firmware upgrade: the image, up to ten USB collectors on serial
// ports of their own, and the frames that carry the image to them.
//
// The ports are opened without worker threads and every echo is read by a blocking read, so all
// of this runs on the GUI thread between the upgrade dialog's timer ticks. A collector that does
// not echo is sent the frame again after each empty read, a bounded number of times; one that
// echoes something else, or stays silent, leaves the upgrade while the others go on.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "quenvar/acquisition/protocol/collector_frame.h"
#include "shared/serial/cn_comm.h"

constexpr int kUpgradeSlots = 10;
// The largest image taken: a collector's whole flash, with room to spare.
constexpr std::size_t kMaxFirmwareImageBytes = 2 * 1024 * 1024;
constexpr unsigned kUpgradeBaudRate = 115200;
constexpr unsigned kUpgradePortCloseMs = 500;

struct UpgradeTiming {
  unsigned loaderWaitMs = 12000;  // the collectors restart into their loaders
  unsigned chunkIntervalMs = 10;  // one chunk a tick
  unsigned resendPauseMs = 100;   // after an empty read, before the frame goes again
  int sendAttempts = 10;          // frames sent to a silent collector before its slot fails (~3.5 s)
};

enum class FirmwareImageStatus { Ok, CannotOpen, Empty, TooLarge };
// Reads the whole image. CannotOpen leaves the reason (errno) in `error`.
FirmwareImageStatus LoadFirmwareImage(const std::string& path, std::vector<std::uint8_t>* image, int* error);

enum class UpgradeSlotState {
  Unused,      // no port, or left out
  Ready,       // takes part
  OpenFailed,  // its port did not open
  IoFailed,    // a write that did not go out whole, a wrong or short echo, or no echo at all
};

class CollectorUpgrade {
 public:
  explicit CollectorUpgrade(const UpgradeTiming& timing = UpgradeTiming());
  ~CollectorUpgrade();
  CollectorUpgrade(const CollectorUpgrade&) = delete;
  CollectorUpgrade& operator=(const CollectorUpgrade&) = delete;

  const UpgradeTiming& Timing() const { return timing_; }

  // The image to send; the chunk index starts again at 0.
  void SetImage(std::vector<std::uint8_t> image);
  const std::vector<std::uint8_t>& Image() const { return image_; }
  std::uint32_t ChunkCount() const;
  std::uint32_t ChunkIndex() const { return chunkIndex_; }
  bool ChunksLeft() const { return chunkIndex_ < ChunkCount(); }

  // Opens the slot's COM port (no threads, 115200 baud); a port that does not open fails the
  // slot. A slot that failed stays failed until opened again with its state reset (`Reset`).
  bool OpenSlot(int slot, int port);
  // Leaves the slot out of the upgrade.
  void ResetSlot(int slot);
  // Closes every open port.
  void CloseSlots();
  UpgradeSlotState State(int slot) const { return slots_[slot].state; }
  int Port(int slot) const { return slots_[slot].port; }
  bool Ready(int slot) const { return State(slot) == UpgradeSlotState::Ready; }
  int ReadyCount() const;

  // Sends the 60 bytes to every ready slot; expecting an echo, waits for each in turn.
  void SendUpgradeFrame(const CCommand& frame, bool expectEcho);
  void SendStart();  // no echo is read: the collector restarts
  void SendEnd();
  // The chunk at the index to every ready slot; the index moves on. False when none was left.
  bool SendChunk();

 private:
  struct Slot {
    CnComm comm;
    int port = -1;
    UpgradeSlotState state = UpgradeSlotState::Unused;
  };
  // True when the slot echoed the frame.
  bool SendToSlot(Slot& slot, const std::uint8_t* frame, bool expectEcho);

  UpgradeTiming timing_;
  std::array<Slot, kUpgradeSlots> slots_;
  std::vector<std::uint8_t> image_;
  std::uint32_t chunkIndex_ = 0;
};
