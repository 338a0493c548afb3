// The demo's web server: the files under <root>/Data/DemoWeb/ and pages that say
// what they are for the demo's links, on a loopback port only. One thread, one
// request per connection.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class DemoWebServer {
 public:
  struct Reply {
    int status = 200;
    std::string type;  // Content-Type
    std::string body;
  };

  explicit DemoWebServer(std::string folder) : folder_(std::move(folder)) {}
  ~DemoWebServer();
  DemoWebServer(const DemoWebServer&) = delete;
  DemoWebServer& operator=(const DemoWebServer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port); false with Error() set.
  bool Listen(std::uint16_t port);
  std::uint16_t Port() const { return port_; }
  const std::string& Error() const { return error_; }

  // Serves until `stopFd` is readable.
  void Serve(int stopFd);

  // The whole reply to one request head ("GET /path HTTP/1.1\r\n...").
  Reply Answer(const std::string& head) const;
  // The reply as bytes on the wire; HEAD gets the headers only.
  static std::string Wire(const Reply& reply, bool withBody);

 private:
  Reply ForPath(const std::string& target) const;
  void Read(int connection);
  void Close(int connection);

  std::string folder_;
  std::string error_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::map<int, std::string> requests_;  // connection -> what it sent so far
};
