// A small HTTP/1.1 server on 127.0.0.1 for the download tests: one thread
// accepts, one thread per connection answers from a table of routes, every
// connection is closed after its answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Routes may be added while connections are being served: mutex_ guards routes_, requests_ and
// workers_, which the test's thread, the acceptor and the workers share.
class LoopbackHttpServer {
 public:
  // Writes the whole answer (status line, headers, body) to the socket.
  using Route = std::function<void(int fd)>;

  LoopbackHttpServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~LoopbackHttpServer() {
    // Set before the shutdown, so that the accept it makes fail finds the flag and ends the loop.
    stopping_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    acceptor_.join();
    // With the acceptor joined, no worker can be added any more. The joins happen outside the lock
    // because Serve takes mutex_ itself; a route still blocked here blocks the destructor too.
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void Add(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
  }
  // The request heads seen so far, in arrival order.
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int RequestCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
  }

  // MSG_NOSIGNAL turns a client that hung up into a failed send instead of a SIGPIPE that would
  // end the process; the rest of the data is then dropped.
  static void Send(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
      ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<std::size_t>(n);
    }
  }
  // Each line in extraHeaders must bring its own "\r\n", since only the blank line is added after
  // them.
  static std::string Answer(int status, const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
  }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stopping_) return;
        continue;
      }
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string head;
    char c;
    // Reading single bytes stops exactly at the blank line, so a request body is left unread for
    // the route.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      ssize_t n = ::recv(fd, &c, 1, 0);
      if (n <= 0) break;
      head += c;
    }
    std::string path;
    std::size_t sp = head.find(' ');
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, giving "/a?x=1"; the route looked up
    // is "/a".
    if (sp != std::string::npos) path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
    std::string route = path.substr(0, path.find('?'));
    Route handler;
    {
      // The handler is copied out and run without the lock, so a route waiting on a Gate holds up
      // no other connection.
      std::lock_guard lock(mutex_);
      requests_.push_back(head);
      if (auto it = routes_.find(route); it != routes_.end()) handler = it->second;
    }
    if (handler)
      handler(fd);
    else
      Send(fd, Answer(404, "not found"));
    ::shutdown(fd, SHUT_WR);
    // Waits for the client to close, because closing with unread input can reset the connection
    // and lose the answer.
    while (::recv(fd, &c, 1, 0) > 0) {
    }
    ::close(fd);
  }

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
};

// Blocks a route until released, so that a test can act while a transfer is
// surely in flight without depending on timing.
class Gate {
 public:
  // Once opened the gate stays open, so later arrivals pass straight through.
  void Arrive() {
    std::unique_lock lock(m_);
    arrived_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return open_; });
  }
  void WaitForArrival() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return arrived_; });
  }
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool arrived_ = false;
  bool open_ = false;
};
