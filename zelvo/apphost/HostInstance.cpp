/*
 * Uses a file lock to decide which process hosts an app, and a Unix socket to pass launch texts to
 * it. ClaimOrHand() either wins the lock and binds the socket, or connects and sends its text.
 * After a win, Listen() puts the socket on the run loop, where Accept() registers connections and
 * Receive() gathers a text until its sender closes the writing side, runs the callback and answers
 * with one byte.
 */
#include "apphost/HostInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// A launch text is short; anything longer is not a launch.
constexpr std::size_t kLaunchLimit = 64 * 1024;
// How long a start waits for a host that holds the lock but is not listening
// yet (it is between the two steps), or not answering.
constexpr int kAttempts = 250;
// 250 attempts with this pause come to about 5 seconds.
constexpr auto kAttemptPause = std::chrono::milliseconds(20);
constexpr int kAnswerMs = 10000;
constexpr char kTaken = '1';

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The terminating null must fit too: with Linux's 108-byte sun_path, 107 characters pass and 108
  // do not.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

HostInstance::~HostInstance() {
  for (auto& [connection, in] : incoming_) {
    if (loop_) loop_->RemoveWatch(in.watch);
    close(connection);
  }
  if (loop_ && listenWatch_) loop_->RemoveWatch(listenWatch_);
  // Only a host that bound the socket removes its file; a start that handed its launch over leaves
  // the running host's alone.
  if (listener_ >= 0) {
    close(listener_);
    unlink(socketPath_.c_str());
  }
  // Released after the unlink, so that the file removed cannot be the next holder's new socket.
  // The lock file itself stays: deleting it could let two hosts lock different files of the same
  // name.
  if (lock_ >= 0) close(lock_);
  if (folder_ >= 0) close(folder_);
}

HostInstance::Claim HostInstance::ClaimOrHand(const std::string& dataFolder, unsigned appId,
                                              const std::string& launch) {
  const std::string name = "zelvo-host." + std::to_string(getuid()) + "." + std::to_string(appId);
  lockPath_ = dataFolder + "/" + name + ".lock";
  socketPath_ = dataFolder + "/" + name + ".sock";
  folder_ = open(dataFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    error_ = "cannot open " + dataFolder + ": " + std::strerror(errno);
    return Claim::Failed;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The descriptor is kept between attempts, and each attempt tries the lock before the socket,
    // so this start takes over if the holder dies meanwhile.
    if (lock_ < 0) {
      lock_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (lock_ < 0) {
        error_ = "cannot open " + lockPath_ + ": " + std::strerror(errno);
        return Claim::Failed;
      }
    }
    if (flock(lock_, LOCK_EX | LOCK_NB) == 0) return Bind() ? Claim::First : Claim::Failed;
    if (errno != EWOULDBLOCK) {
      error_ = "cannot lock " + lockPath_ + ": " + std::strerror(errno);
      return Claim::Failed;
    }
    const int connection = Connect();
    if (connection >= 0) return Hand(connection, launch) ? Claim::Handed : Claim::Failed;
    std::this_thread::sleep_for(kAttemptPause);
  }
  error_ = "another zelvo-host holds " + lockPath_ + " but does not answer on " + socketPath_;
  return Claim::Failed;
}

std::string HostInstance::Address() const {
  sockaddr_un probe;
  if (FillAddress(socketPath_, &probe)) return socketPath_;
  // Going through the descriptor shortens the path, as in /proc/self/fd/5/zelvo-host.1000.7.sock;
  // folder_ must still be open when it is used.
  return "/proc/self/fd/" + std::to_string(folder_) + "/" + socketPath_.substr(socketPath_.rfind('/') + 1);
}

bool HostInstance::Bind() {
  sockaddr_un address;
  if (!FillAddress(Address(), &address)) {
    error_ = "the socket path is too long: " + socketPath_;
    return false;
  }
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    error_ = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  // We hold the lock: a socket file still there is a dead host's.
  unlink(address.sun_path);
  // The mask makes the file owner-only from the moment bind() creates it. It applies to the whole
  // process, so it is put back at once.
  const mode_t mask = umask(077);
  const int bound = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(mask);
  if (bound != 0 || chmod(address.sun_path, 0600) != 0 || listen(listener_, 8) != 0) {
    error_ = "cannot listen on " + socketPath_ + ": " + std::strerror(errno);
    close(listener_);
    listener_ = -1;
    return false;
  }
  return true;
}

int HostInstance::Connect() const {
  sockaddr_un address;
  if (!FillAddress(Address(), &address)) return -1;
  const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0) return -1;
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(connection);
    return -1;
  }
  return connection;
}

bool HostInstance::Hand(int connection, const std::string& launch) {
  bool sent = true;
  for (std::size_t done = 0; sent && done < launch.size();) {
    const ssize_t n = send(connection, launch.data() + done, launch.size() - done, MSG_NOSIGNAL);
    sent = n > 0;
    if (sent) done += static_cast<std::size_t>(n);
  }
  // Marks the end of the text: the receiver's read then returns 0. Without it the receiver would
  // wait for more while this side waits for the answer.
  shutdown(connection, SHUT_WR);
  pollfd answer{connection, POLLIN, 0};
  char byte = 0;
  const bool taken = sent && poll(&answer, 1, kAnswerMs) == 1 && read(connection, &byte, 1) == 1 && byte == kTaken;
  close(connection);
  if (!taken) error_ = "the running zelvo-host did not take the launch (" + socketPath_ + ")";
  return taken;
}

// The loop must outlive this object, whose destructor removes its watches from it. Starts that
// connected since Bind() have been waiting in the socket's queue.
void HostInstance::Listen(KVRunLoop& loop, std::function<void(const std::string&)> onLaunch) {
  if (listener_ < 0) return;
  loop_ = &loop;
  onLaunch_ = std::move(onLaunch);
  listenWatch_ = loop.AddWatch(listener_, POLLIN, [this](int, short) { Accept(); });
}

void HostInstance::Accept() {
  for (;;) {
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The listener is non-blocking, so this ends the loop once no connection is waiting.
    if (connection < 0) return;
    // The socket is the owner's only; a peer of another user is refused all the same.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
      close(connection);
      continue;
    }
    incoming_[connection].watch = loop_->AddWatch(connection, POLLIN, [this](int fd, short) { Receive(fd); });
  }
}

void HostInstance::Receive(int connection) {
  auto it = incoming_.find(connection);
  if (it == incoming_.end()) return;
  char buffer[4096];
  const ssize_t n = read(connection, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n > 0) {
    it->second.text.append(buffer, static_cast<std::size_t>(n));
    // Closed without an answer, so Hand() on the other side reports failure.
    if (it->second.text.size() > kLaunchLimit) Drop(connection);
    return;
  }
  if (n == 0) {
    const std::string launch = std::move(it->second.text);
    if (onLaunch_) onLaunch_(launch);
    // Sent after the callback returns, so the callback's time counts against the sender's wait of
    // kAnswerMs.
    [[maybe_unused]] const ssize_t written = send(connection, &kTaken, 1, MSG_NOSIGNAL);
  }
  Drop(connection);
}

void HostInstance::Drop(int connection) {
  auto it = incoming_.find(connection);
  if (it == incoming_.end()) return;
  // The watch goes before the descriptor is closed, since the next connection may get the same
  // number.
  loop_->RemoveWatch(it->second.watch);
  incoming_.erase(it);
  close(connection);
}
