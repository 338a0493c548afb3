// One running host per user, platform root and app. The first host takes a lock
// in the root's Data folder and listens on a Unix socket beside it (both
// owner-only); a later start for the same app finds the lock held and hands its
// launch text to the running host, which gives it to the app's Run. A lock left
// by a host that died is free again (the kernel drops it with the process), so
// the next start takes over.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>

#include <zelvo/groundwork/KVRunLoop.h>

class HostInstance {
 public:
  enum class Claim {
    First,    // this host runs the app; call Listen
    Handed,   // a running host took the launch text; this one is done
    Failed,   // Error() says why
  };

  HostInstance() = default;
  ~HostInstance();
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  // Becomes the host of `appId` on the root whose Data folder this is, or hands
  // `launch` to the one that already is.
  Claim ClaimOrHand(const std::string& dataFolder, unsigned appId, const std::string& launch);
  const std::string& Error() const { return error_; }
  const std::string& SocketPath() const { return socketPath_; }

  // Launch texts from later starts reach `onLaunch` on the loop, one per start.
  void Listen(KVRunLoop& loop, std::function<void(const std::string& launch)> onLaunch);

 private:
  bool TakeLock();
  bool Bind();
  int Connect() const;
  bool Hand(int connection, const std::string& launch);
  void Accept();
  void Receive(int connection);
  void Drop(int connection);
  // The socket's address; a long path goes through the folder's descriptor.
  std::string Address() const;

  std::string error_;
  std::string lockPath_;
  std::string socketPath_;
  int folder_ = -1;
  int lock_ = -1;
  int listener_ = -1;
  KVRunLoop* loop_ = nullptr;
  KVRunLoop::WatchId listenWatch_ = 0;
  std::function<void(const std::string&)> onLaunch_;
  struct Incoming {
    KVRunLoop::WatchId watch = 0;
    std::string text;
  };
  std::map<int, Incoming> incoming_;
};
