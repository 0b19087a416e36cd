#pragma once
// Peers knocking at a server's ports from a process of their own (knocking_peers), for as long as
// the object lives.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

class KnockingPeers {
 public:
  // On each port, `resetting` threads reset connections as soon as they are made and `holding`
  // threads connect and stay a while.
  KnockingPeers(const std::vector<int>& ports, int resetting, int holding) {
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    std::vector<std::string> words = {KNOCKING_PEERS, std::to_string(resetting), std::to_string(holding)};
    for (int port : ports) words.push_back(std::to_string(port));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    if (posix_spawn(&pid_, KNOCKING_PEERS, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    input_ = input[1];
  }
  ~KnockingPeers() { Stop(); }
  KnockingPeers(const KnockingPeers&) = delete;
  KnockingPeers& operator=(const KnockingPeers&) = delete;

  bool Running() const { return pid_ > 0; }
  // Ends the peers, and tells whether they ran to the end.
  bool Stop() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ <= 0) return false;
    int status = 0;
    const bool waited = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};
