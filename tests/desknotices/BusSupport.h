// A private session bus per test (dbus-daemon --session, never the user's) and
// child processes started with an argument vector, their output caught in files.
// Waits are bounded and only wait for something to happen; no test reads a time.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace DeskNoticesTest {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls `done` until it holds, for at most about 20 s.
inline bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class Child {
 public:
  Child(const std::vector<std::string>& args, const std::filesystem::path& output) : output_(output) {
    std::vector<std::string> storage = args;
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit code once the child ended (bounded wait), -1 if it did not.
  int Wait() {
    if (pid_ <= 0) return exit_;
    WaitFor([&] {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
      return true;
    });
    return exit_;
  }
  int Stop(int signal = SIGTERM) {
    if (pid_ > 0) kill(pid_, signal);
    return Wait();
  }
  bool Running() {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
  }
  std::string Output() const { return ReadFile(output_); }

 private:
  std::filesystem::path output_;
  pid_t pid_ = -1;
  int exit_ = -1;
};

// A session bus of its own: no services started on demand (never the user's
// notification daemon), and, unlike a login's, open to every user of the
// machine, so that tests can show what the server answers to another user.
inline std::filesystem::path WriteBusConfig(const std::filesystem::path& folder) {
  const std::filesystem::path config = folder / "bus.conf";
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  return config;
}

// dbus-daemon on a socket of its own; DBUS_SESSION_BUS_ADDRESS points at it for
// this process and its children while the object lives.
class PrivateBus {
 public:
  explicit PrivateBus(const std::filesystem::path& folder)
      : daemon_({"dbus-daemon", "--config-file=" + WriteBusConfig(folder).string(), "--nofork", "--print-address=1"},
                folder / "bus.address") {
    WaitFor([&] { return ReadFile(folder / "bus.address").find('\n') != std::string::npos; });
    address_ = ReadFile(folder / "bus.address");
    address_ = address_.substr(0, address_.find('\n'));
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateBus() {
    daemon_.Stop();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  const std::string& Address() const { return address_; }

 private:
  Child daemon_;
  std::string address_;
};

}  // namespace DeskNoticesTest
