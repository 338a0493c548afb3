/*
 * Answers HTTP requests with files from a folder or with generated pages, on one thread around
 * poll. Serve accepts connections and passes the ready ones to Read, which gathers bytes in
 * requests_ until a head is complete, gets the reply from Answer and ForPath, sends what Wire
 * makes of it and closes the connection. Listen has to succeed before Serve is called. Answer and
 * Wire use no socket, so they also work without a running server.
 */
#include "demoweb/DemoWebServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr std::size_t kHeadLimit = 16 * 1024;
constexpr std::uintmax_t kFileLimit = 64ull * 1024 * 1024;

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Internal Server Error";
  }
}

std::string TypeOf(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"}, {".css", "text/css"},
      {".js", "text/javascript"},            {".json", "application/json"},
      {".png", "image/png"},                 {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},               {".gif", "image/gif"},
      {".bmp", "image/bmp"},                 {".svg", "image/svg+xml"},
  };
  // The extension includes its dot and must match exactly, so "a.PNG" gets the general binary
  // type.
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// %XX decoded; false on a malformed escape or a decoded NUL.
bool PercentDecoded(const std::string& text, std::string* out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // An escape needs two more characters: "%41" gives "A", while "%4" at the end is refused. The
    // casts matter because isxdigit is undefined for negative char values.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      return false;
    }
    const char c = static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    // A NUL inside the path would end the name early in the system's file calls.
    if (c == '\0') return false;
    *out += c;
    // Steps over the two digits; the loop's own increment steps over the "%".
    i += 2;
  }
  return true;
}

// The names of the query's parameters, never their values (a demo link carries
// the user's sign-in key).
std::string ParameterNames(const std::string& query) {
  // For example "a=1&&b=2" gives "a, b". A piece without "=" counts as a name and is taken whole.
  // Names are escaped here because they go straight into a page.
  std::string names;
  std::stringstream pieces(query);
  std::string piece;
  while (std::getline(pieces, piece, '&')) {
    if (piece.empty()) continue;
    names += (names.empty() ? "" : ", ") + Escaped(piece.substr(0, piece.find('=')));
  }
  return names;
}

// Title and body go into the HTML as they are, so a caller must escape whatever comes from the
// request first.
DemoWebServer::Reply Page(int status, const std::string& title, const std::string& body) {
  return {status, "text/html; charset=utf-8",
          "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>\n<h1>" +
              title + "</h1>\n" + body + "<hr><p>Served by zelvo-demoweb on this machine only (127.0.0.1) while "
              "the message center's demo runs.</p>\n</body></html>\n"};
}

}  // namespace

DemoWebServer::~DemoWebServer() {
  for (const auto& [connection, text] : requests_) close(connection);
  if (listener_ >= 0) close(listener_);
}

bool DemoWebServer::Listen(std::uint16_t port) {
  // Non-blocking, because Serve accepts in a loop until accept4 fails; a blocking listener would
  // hang there once the queue is empty.
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    error_ = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  const int yes = 1;
  // Lets a restarted server bind its port again while old connections linger in TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t size = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    error_ = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  // getsockname has replaced the address with the bound one, so for port 0 this is the port the
  // system picked.
  port_ = ntohs(address.sin_port);
  return true;
}

void DemoWebServer::Serve(int stopFd) {
  for (;;) {
    // Rebuilt on each turn because accepting and reading change requests_. Slots 0 and 1 are
    // fixed, and connections start at 2.
    std::vector<pollfd> fds = {{stopFd, POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& [connection, text] : requests_) fds.push_back({connection, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event counts, so a hang-up of the stop pipe's other end stops the server as well as a
    // byte does.
    if (fds[0].revents) return;
    if (fds[1].revents & POLLIN) {
      for (int connection; (connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        requests_[connection];
      }
    }
    // Walks the poll list and not requests_, since Read may erase the connection from the map.
    // Connections accepted on this turn are polled on the next.
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents) Read(fds[i].fd);
    }
  }
}

void DemoWebServer::Read(int connection) {
  char buffer[4096];
  // Accepted sockets are blocking, so MSG_DONTWAIT keeps a false wake-up from stalling the one
  // thread.
  const ssize_t n = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) return Close(connection);
  // The reference points into requests_ and is valid only until Close erases the entry, so the
  // last use of head comes before that.
  std::string& head = requests_[connection];
  head.append(buffer, static_cast<std::size_t>(n));
  Reply reply;
  // Checked before the search for the blank line, so a head that never ends is cut off instead of
  // growing without bound.
  if (head.size() > kHeadLimit) {
    reply = Page(431, "Request too large", "");
  } else if (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
    return;  // more to come
  } else {
    reply = Answer(head);
  }
  const std::string wire = Wire(reply, head.rfind("HEAD ", 0) != 0);
  // send may take only part of the bytes, so the loop goes on from done. Other connections wait
  // meanwhile, which is why each wait for room is limited to 5000 ms.
  for (std::size_t done = 0; done < wire.size();) {
    pollfd out{connection, POLLOUT, 0};
    if (poll(&out, 1, 5000) != 1) break;  // a reader that stopped reading is dropped
    const ssize_t sent = send(connection, wire.data() + done, wire.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EAGAIN) continue;
    if (sent <= 0) break;
    done += static_cast<std::size_t>(sent);
  }
  Close(connection);
}

void DemoWebServer::Close(int connection) {
  requests_.erase(connection);
  close(connection);
}

// Content-Length gives the body's size even when the body is left out, as HTTP expects of a HEAD
// reply that mirrors GET.
std::string DemoWebServer::Wire(const Reply& reply, bool withBody) {
  std::string wire = "HTTP/1.1 " + std::to_string(reply.status) + " " + StatusText(reply.status) +
                     "\r\nContent-Type: " + reply.type + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                     "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  if (withBody) wire += reply.body;
  return wire;
}

DemoWebServer::Reply DemoWebServer::Answer(const std::string& head) const {
  const std::string line = head.substr(0, head.find_first_of("\r\n"));
  std::istringstream words(line);
  std::string method, target, version;
  words >> method >> target >> version;
  // A line with too few words, such as "GET /", leaves version empty and ends here. ForPath relies
  // on the leading "/" when it drops the first character of the path.
  if (version.rfind("HTTP/", 0) != 0 || target.empty() || target[0] != '/') {
    return Page(400, "Not a request", "<p>This server answers GET requests for paths.</p>\n");
  }
  if (method != "GET" && method != "HEAD") return Page(405, "Only GET and HEAD", "");
  return ForPath(target);
}

DemoWebServer::Reply DemoWebServer::ForPath(const std::string& target) const {
  const std::size_t question = target.find('?');
  const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
  std::string path;
  // The query is cut off before decoding, so "%3F" stays part of the file name. Decoding comes
  // before the split into pieces, so "%2e%2e" is seen as ".." and "%2F" as a separator.
  if (!PercentDecoded(target.substr(0, question), &path)) return Page(400, "Not a path", "");
  // Each piece of the path stays inside the folder: no "..", no empty or "." piece.
  std::filesystem::path file = folder_;
  std::stringstream pieces(path.substr(1));
  std::string piece;
  while (std::getline(pieces, piece, '/')) {
    if (piece == ".." || piece == "." || piece.find('\\') != std::string::npos) {
      return Page(400, "Not a path", "<p>A path of this server stays inside its folder.</p>\n");
    }
    // Skipping empty pieces makes "/a//b" the same as "/a/b". A piece holds no "/", so appending
    // it cannot replace the folder with an absolute path.
    if (!piece.empty()) file /= piece;
  }
  std::error_code failed;
  // With an error code these calls do not throw; a missing file simply counts as not regular and
  // goes on to the generated pages.
  if (std::filesystem::is_regular_file(file, failed)) {
    const std::uintmax_t size = std::filesystem::file_size(file, failed);
    std::ifstream in(file, std::ios::binary);
    if (!failed && size <= kFileLimit && in) {
      std::string body(static_cast<std::size_t>(size), '\0');
      // A read that comes up short, as when the file shrank after its size was taken, falls
      // through to the 500 page.
      if (in.read(body.data(), static_cast<std::streamsize>(size))) return {200, TypeOf(file), std::move(body)};
    }
    return Page(500, "Cannot read the file", "");
  }
  const std::string shown = Escaped(path);
  // The bare "/" gets here because the folder itself is not a regular file.
  if (path == "/") {
    return Page(200, "The message center's demo pages",
                "<p>The links and pictures of the demo's messages point here. Pictures are the files under "
                "<code>Data/DemoWeb/</code> of the platform root; a link to a page that has no file gets a page "
                "like this one, saying which link it stands in for.</p>\n");
  }
  if (file.extension() == ".html" || file.extension() == ".htm") {
    std::string body = "<p>This page stands in for the web page of a demo message: <code>" + shown +
                       "</code>. A real message would link to its sender's site.</p>\n";
    if (!query.empty()) {
      body += "<p>The link arrived with the parameters " + ParameterNames(query) +
              " (values not shown: they carry the sign-in of the user).</p>\n";
    }
    return Page(200, "Demo page", body);
  }
  return Page(404, "Not in the demo",
              "<p>No file <code>" + shown + "</code> under <code>Data/DemoWeb/</code> of the platform root.</p>\n");
}
