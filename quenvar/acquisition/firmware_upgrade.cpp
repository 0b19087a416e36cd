#include "quenvar/acquisition/firmware_upgrade.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/core/text_file.h"
#include "platform/core/unique_fd.h"
#include "quenvar/acquisition/protocol/upgrade_frame.h"

FirmwareImageStatus LoadFirmwareImage(const std::string& path, std::vector<std::uint8_t>* image, int* error) {
  image->clear();
  std::string bytes;
  switch (platform::ReadFileWithin(path, kMaxFirmwareImageBytes, bytes)) {
    case platform::FileRead::kRead:
      break;
    case platform::FileRead::kTooLarge:
      return FirmwareImageStatus::TooLarge;
    case platform::FileRead::kCannotRead:
      if (error) {
        // What opening it says, or a read error when it opens (a folder, a failing disk).
        platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        *error = fd ? EIO : errno;
      }
      return FirmwareImageStatus::CannotOpen;
  }
  if (bytes.empty()) return FirmwareImageStatus::Empty;
  image->assign(bytes.begin(), bytes.end());
  return FirmwareImageStatus::Ok;
}

CollectorUpgrade::CollectorUpgrade(const UpgradeTiming& timing) : timing_(timing) {
  // Blocking I/O and no threads: every echo is read where the frame was written. A port closed
  // right after the start frame lets it go out first.
  for (Slot& slot : slots_) slot.comm.SetOption(EN_FLUSH);
}

CollectorUpgrade::~CollectorUpgrade() {
  CloseSlots();
}

void CollectorUpgrade::SetImage(std::vector<std::uint8_t> image) {
  image_ = std::move(image);
  chunkIndex_ = 0;
}

std::uint32_t CollectorUpgrade::ChunkCount() const {
  return UpgradeChunkCount(image_.size());
}

bool CollectorUpgrade::OpenSlot(int slot, int port) {
  Slot& s = slots_[slot];
  if (s.comm.IsOpen()) s.comm.ClosePort(kUpgradePortCloseMs);
  s.port = port;
  s.state = s.comm.OpenPortNumber(port, kUpgradeBaudRate) ? UpgradeSlotState::Ready : UpgradeSlotState::OpenFailed;
  return s.state == UpgradeSlotState::Ready;
}

void CollectorUpgrade::ResetSlot(int slot) {
  Slot& s = slots_[slot];
  if (s.comm.IsOpen()) s.comm.ClosePort(kUpgradePortCloseMs);
  s.port = -1;
  s.state = UpgradeSlotState::Unused;
}

void CollectorUpgrade::CloseSlots() {
  for (Slot& slot : slots_)
    if (slot.comm.IsOpen()) slot.comm.ClosePort(kUpgradePortCloseMs);
}

int CollectorUpgrade::ReadyCount() const {
  return static_cast<int>(
      std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.state == UpgradeSlotState::Ready; }));
}

bool CollectorUpgrade::SendToSlot(Slot& slot, const std::uint8_t* frame, bool expectEcho) {
  // An echo of the frame before that came too late for its read must not pass for this one's; a
  // late echo of this frame itself, read after a resend, counts.
  slot.comm.PurgeReceived();
  for (int attempt = 0; attempt < std::max(1, timing_.sendAttempts); ++attempt) {
    if (slot.comm.WritePort(frame, kCollectorFrameSize) != static_cast<int>(kCollectorFrameSize)) return false;
    if (!expectEcho) return true;
    std::uint8_t echo[kCollectorFrameSize];
    const int n = slot.comm.ReadPort(echo, sizeof echo);
    if (n > 0) return n == static_cast<int>(kCollectorFrameSize) && std::memcmp(echo, frame, kCollectorFrameSize) == 0;
    if (slot.comm.DeviceLost()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(timing_.resendPauseMs));
  }
  return false;  // silent for every attempt
}

void CollectorUpgrade::SendUpgradeFrame(const CCommand& frame, bool expectEcho) {
  for (Slot& slot : slots_) {
    if (slot.state != UpgradeSlotState::Ready) continue;
    if (!SendToSlot(slot, frame.GetBuffer(), expectEcho)) slot.state = UpgradeSlotState::IoFailed;
  }
}

void CollectorUpgrade::SendStart() {
  SendUpgradeFrame(BuildUpgradeControl(kUpgradeStart, static_cast<std::uint32_t>(image_.size())), false);
}

void CollectorUpgrade::SendEnd() {
  SendUpgradeFrame(BuildUpgradeControl(kUpgradeEnd, static_cast<std::uint32_t>(image_.size())), true);
}

bool CollectorUpgrade::SendChunk() {
  if (!ChunksLeft()) return false;
  SendUpgradeFrame(BuildUpgradeChunk(image_.data(), image_.size(), chunkIndex_), true);
  ++chunkIndex_;
  return true;
}
