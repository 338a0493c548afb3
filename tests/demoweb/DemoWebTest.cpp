// The demo's web server: its files, the pages for the demo's links, the paths it
// refuses, and the program on a loopback port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "demoweb/DemoWebServer.h"
#include "support/TempDir.h"

// Tests the demo web server at two levels. First DemoWebServer::Answer gets request heads
// directly, with no socket, to check statuses, types and what a body may contain. Then
// zelvo-demoweb is spawned as a program, its port is read from the first line it prints, and Fetch
// talks to it over loopback until SIGTERM ends it.
extern char** environ;

namespace {

TEST(DemoWeb, AnswersFromItsFolderAndStaysInIt) {
  TempDir dir;
  dir.Write("DemoWeb/pictures/cup.png", "PNG!");
  // Lies beside the served folder, so its text in a reply would mean that a path had climbed out.
  dir.Write("secret.txt", "outside");
  DemoWebServer server(dir.Path() + "/DemoWeb");
  // Paths are judged after percent-decoding: %63up.png is cup.png, and %2e%2e is refused just like
  // a plain "..". An encoded zero byte and the non-hexadecimal %zz are bad requests. The link page
  // shows its path with markup escaped, but not the KEY value from the query.
  const struct {
    const char* head;
    int status;
    const char* type;
    const char* has;    // in the body
    const char* hasNot;
  } cases[] = {
      {"GET /pictures/cup.png HTTP/1.1\r\n\r\n", 200, "image/png", "PNG!", nullptr},
      {"GET /pictures/%63up.png?x=1 HTTP/1.1\r\n\r\n", 200, "image/png", "PNG!", nullptr},
      {"GET /demo/news/3.html?UIN=10001&KEY=0a1b2c&LANG=2052 HTTP/1.1\r\n\r\n", 200, "text/html",
       "/demo/news/3.html", "0a1b2c"},
      {"GET /demo/news/<b>.html HTTP/1.1\r\n\r\n", 200, "text/html", "&lt;b&gt;", "<b>"},
      {"GET / HTTP/1.0\r\n\r\n", 200, "text/html", "demo", nullptr},
      {"GET /pictures/none.png HTTP/1.1\r\n\r\n", 404, "text/html", "none.png", nullptr},
      {"GET /../secret.txt HTTP/1.1\r\n\r\n", 400, "text/html", nullptr, "outside"},
      {"GET /pictures/%2e%2e/%2e%2e/secret.txt HTTP/1.1\r\n\r\n", 400, "text/html", nullptr, "outside"},
      {"GET /a%00b HTTP/1.1\r\n\r\n", 400, "text/html", nullptr, nullptr},
      {"GET /a%zz HTTP/1.1\r\n\r\n", 400, "text/html", nullptr, nullptr},
      {"POST /pictures/cup.png HTTP/1.1\r\n\r\n", 405, "text/html", nullptr, "PNG!"},
      {"GET pictures HTTP/1.1\r\n\r\n", 400, "text/html", nullptr, nullptr},
      {"garbage\r\n\r\n", 400, "text/html", nullptr, nullptr},
      {"", 400, "text/html", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const DemoWebServer::Reply reply = server.Answer(c.head);
    EXPECT_EQ(reply.status, c.status) << c.head;
    // Only the start is compared, so a type may carry parameters such as a charset.
    EXPECT_EQ(reply.type.rfind(c.type, 0), 0u) << c.head << ": " << reply.type;
    if (c.has) {
      EXPECT_NE(reply.body.find(c.has), std::string::npos) << c.head << ": " << reply.body;
    }
    if (c.hasNot) {
      EXPECT_EQ(reply.body.find(c.hasNot), std::string::npos) << c.head << ": " << reply.body;
    }
  }
}

// What a GET of `path` on 127.0.0.1:port brings back, whole.
std::string Fetch(int port, const std::string& path) {
  // Returns headers and body together, or an empty string when the connection or the send fails.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string got;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Without MSG_NOSIGNAL, a server that had already closed the connection would end the test
    // program with SIGPIPE.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      // Reads until recv reports the end of the stream, so the server must close the connection
      // after its reply.
      for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return got;
}

TEST(DemoWeb, TheProgramServesOnLoopbackUntilAsked) {
  TempDir dir;
  dir.Write("Data/DemoWeb/hello.txt", "hello");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string program = std::string(ZELVO_TEST_BIN) + "/zelvo-demoweb";
  // Port 0 lets the system pick a free port, so parallel runs don't collide.
  const char* argv[] = {program.c_str(), "--port", "0", "--root", dir.Path().c_str(), nullptr};
  pid_t server = 0;
  ASSERT_EQ(posix_spawn(&server, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end closed, a server that dies before printing gives end
  // of file below instead of blocking the read forever.
  close(out[1]);
  std::FILE* said = fdopen(out[0], "r");
  char line[512] = {};
  // Also serves as the wait for the start: the address line has to arrive before anything
  // connects.
  ASSERT_NE(std::fgets(line, sizeof line, said), nullptr);
  unsigned port = 0;
  ASSERT_EQ(std::sscanf(std::strstr(line, "http://127.0.0.1:"), "http://127.0.0.1:%u/", &port), 1) << line;

  const std::string file = Fetch(static_cast<int>(port), "/hello.txt");
  EXPECT_EQ(file.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << file;
  EXPECT_NE(file.find("\r\n\r\nhello"), std::string::npos) << file;
  // No such file exists in the folder, so this page is made up by the server.
  EXPECT_NE(Fetch(static_cast<int>(port), "/demo/news/1.html").find("stands in for"), std::string::npos);
  // A second server on the same port is refused with a clear error.
  std::FILE* second = popen((std::string(ZELVO_TEST_BIN) + "/zelvo-demoweb --port " + std::to_string(port) +
                             " --root " + dir.Path() + " 2>&1").c_str(), "r");
  char refused[512] = {};
  ASSERT_NE(std::fgets(refused, sizeof refused, second), nullptr);
  EXPECT_NE(std::string(refused).find("cannot listen on 127.0.0.1"), std::string::npos) << refused;
  EXPECT_NE(pclose(second), 0);

  kill(server, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  // The read end stays open until the server has ended, so a last message from it can't hit a
  // broken pipe.
  std::fclose(said);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "it ends cleanly when asked";
}

}  // namespace
