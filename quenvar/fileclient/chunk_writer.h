#pragma once
// Stores a download's chunks in order on a thread of its own, so that the next chunk travels
// while this one is written: the disk's time no longer adds to every chunk's round trip. Only a
// few chunks may wait; the frames they came in are taken over, never copied.
#include <zmq.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "shared/fileshare/chunk_file.h"
#include "shared/fileshare/fileshare_msg.h"

class TChunkWriter {
 public:
  explicit TChunkWriter(TChunkTable& table);
  ~TChunkWriter();  // chunks still waiting are dropped
  TChunkWriter(const TChunkWriter&) = delete;
  TChunkWriter& operator=(const TChunkWriter&) = delete;

  // Takes the chunk (its bytes are moved out of `data`); false when an earlier chunk could not
  // be stored. Waits while the chunks before fill the queue. The thread starts on the chunks at a
  // Wake once a few wait, so that waking it costs the caller little, and only once the next
  // request is on its way.
  bool Write(const TFileBlock& block, zmq_msg_t& data);
  void Wake();
  // Waits until every chunk taken is stored; true when all were (the last one commits the file).
  bool Finish();

 private:
  struct Chunk;
  void Run();

  TChunkTable& table_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Chunk>> waiting_;
  std::deque<std::unique_ptr<Chunk>> written_;  // stored, freed by Write one at a time
  bool writing_ = false;
  bool failed_ = false;
  bool stop_ = false;
  std::thread thread_;  // not running: chunks are stored at once
};
