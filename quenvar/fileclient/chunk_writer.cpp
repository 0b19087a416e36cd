#include "quenvar/fileclient/chunk_writer.h"

#include <system_error>

namespace {

// Chunks may wait this many; the thread is woken once half as many wait, each wake costing a
// system call that would otherwise come with every chunk.
constexpr std::size_t kMaxWaiting = 8;
constexpr std::size_t kWakeAt = kMaxWaiting / 2;

}  // namespace

struct TChunkWriter::Chunk {
  Chunk() { zmq_msg_init(&data); }
  ~Chunk() { zmq_msg_close(&data); }
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;

  TFileBlock block;
  zmq_msg_t data;
};

TChunkWriter::TChunkWriter(TChunkTable& table) : table_(table) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
  }
}

TChunkWriter::~TChunkWriter() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TChunkWriter::Write(const TFileBlock& block, zmq_msg_t& data) {
  auto chunk = std::make_unique<Chunk>();
  chunk->block = block;
  zmq_msg_move(&chunk->data, &data);
  if (!thread_.joinable()) {
    failed_ = failed_ || !WriteFileBlock(table_, chunk->block, static_cast<const char*>(zmq_msg_data(&chunk->data)));
    return !failed_;
  }
  // A chunk written is freed here, one for each that comes: freed by the batch on the thread, they
  // would hand the receiving thread's heap back to the system, and every chunk that came next
  // would fault its pages in anew.
  std::unique_ptr<Chunk> spent;
  std::unique_lock<std::mutex> guard(lock_);
  if (!written_.empty()) {
    spent = std::move(written_.front());
    written_.pop_front();
  }
  if (waiting_.size() >= kMaxWaiting) {
    changed_.notify_all();
    changed_.wait(guard, [&] { return failed_ || waiting_.size() < kMaxWaiting; });
  }
  if (failed_) return false;
  waiting_.push_back(std::move(chunk));
  return true;
}

void TChunkWriter::Wake() {
  std::lock_guard<std::mutex> guard(lock_);
  if (waiting_.size() >= kWakeAt) changed_.notify_all();
}

bool TChunkWriter::Finish() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.notify_all();
  changed_.wait(guard, [&] { return failed_ || (waiting_.empty() && !writing_); });
  return !failed_;
}

void TChunkWriter::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    std::unique_ptr<Chunk> chunk = std::move(waiting_.front());
    waiting_.pop_front();
    writing_ = true;
    guard.unlock();
    const bool stored = WriteFileBlock(table_, chunk->block, static_cast<const char*>(zmq_msg_data(&chunk->data)));
    guard.lock();
    written_.push_back(std::move(chunk));
    writing_ = false;
    if (!stored) {
      failed_ = true;
      waiting_.clear();
    }
    changed_.notify_all();
  }
}
