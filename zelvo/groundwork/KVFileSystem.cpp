#include <zelvo/groundwork/KVFileSystem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "Internal.h"
#include "KVDataTree.h"

namespace groundwork {
namespace {

struct NamedFileSystem {
  std::u16string name;  // without the colon, as given
  std::string root;     // native, normalized, no trailing '/' (except "/")
  bool readable = true;
  bool writable = false;
};

std::mutex gMutex;
std::vector<NamedFileSystem>& FileSystems() {
  static auto* list = new std::vector<NamedFileSystem>();
  return *list;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::u16string_view StripColon(std::u16string_view name) {
  if (!name.empty() && name.back() == u':') name.remove_suffix(1);
  return name;
}

// Splits "Name:rest" at the first colon that comes before any separator; a
// one-letter name is a drive letter, which is no file-system name here.
bool SplitPrefix(std::u16string_view path, std::u16string_view* name, std::u16string_view* rest) {
  std::size_t colon = path.find(u':');
  if (colon == std::u16string_view::npos || colon == 0) return false;
  std::size_t sep = path.find_first_of(u"\\/");
  if (sep != std::u16string_view::npos && sep < colon) return false;
  *name = path.substr(0, colon);
  *rest = path.substr(colon + 1);
  return true;
}

// Joins the parts of rest onto base; ".." may not go above base unless
// allowAbove (a relative path of the machine's own file system). One pass over
// the text, written straight into the result: every icon and picture a row
// shows is resolved through here.
bool Normalize(std::string_view base, std::u16string_view rest, bool allowAbove, std::string* out) {
  std::string utf8 = Util::Convert::Utf16ToUtf8(rest);
  if (utf8.find('\0') != std::string::npos) return false;
  std::string result;
  result.reserve(base.size() + 1 + utf8.size());
  result.assign(base);
  const std::size_t floor = result.size();
  std::size_t upsEnd = floor;  // the end of ".." kept at the front of a relative path
  std::size_t i = 0;
  while (i <= utf8.size()) {
    std::size_t j = utf8.find_first_of("\\/", i);
    if (j == std::string::npos) j = utf8.size();
    const std::string_view part(utf8.data() + i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (result.size() > upsEnd) {
        // Back to the separator before the last part, or to base itself.
        const std::size_t cut = result.rfind('/');
        result.resize(cut == std::string::npos || cut < upsEnd ? upsEnd : cut);
        continue;
      }
      if (!allowAbove) return false;
      if (!result.empty() && result.back() != '/') result += '/';
      result += part;
      upsEnd = result.size();
      continue;
    }
    if (!result.empty() && result.back() != '/') result += '/';
    result += part;
  }
  *out = result.empty() ? std::string(".") : std::move(result);
  return true;
}

// Native form of an OSRoot path: absolute when it starts with a separator.
bool ResolveOsPath(std::u16string_view rest, std::string* out) {
  bool absolute = !rest.empty() && (rest[0] == u'\\' || rest[0] == u'/');
  if (absolute) return Normalize("/", rest, false, out);
  // A relative path stays relative to the working folder.
  return Normalize("", rest, true, out);
}

struct Resolved {
  std::string native;
  bool readable = true;
  bool writable = true;
};

bool Resolve(LPCWSTR path, Resolved* out) {
  if (!path) return false;
  std::u16string_view p(path), name, rest;
  if (!SplitPrefix(p, &name, &rest) || SameName(name, u"OSRoot")) {
    if (name.empty()) rest = p;
    return ResolveOsPath(rest, &out->native);
  }
  std::lock_guard lock(gMutex);
  for (const auto& fs : FileSystems()) {
    if (!SameName(fs.name, name)) continue;
    out->readable = fs.readable;
    out->writable = fs.writable;
    return Normalize(fs.root, rest, false, &out->native);
  }
  return false;
}

// A path of the machine's own file system that is already in its native form:
// absolute, ASCII, with no empty, "." or ".." part and no backslash. Resolving
// it gives the same text; every row's icon is such a path, and the looks skip
// the resolver's pass for it.
bool NativeAlready(std::u16string_view path) {
  if (path.size() < 2 || path.front() != u'/' || path.back() == u'/') return false;
  char16_t before = u'/';
  for (std::size_t i = 1; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c == u'\0' || c >= 0x80 || c == u'\\') return false;
    if (c == u'/' && before == u'/') return false;
    if (c == u'.' && before == u'/') {
      // "." or ".." as a whole part.
      const std::size_t end = path.find(u'/', i);
      const std::u16string_view part = path.substr(i, end == std::u16string_view::npos ? end : end - i);
      if (part == u"." || part == u"..") return false;
    }
    before = c;
  }
  return true;
}

// This turn's looks, by the path as it was asked about.
struct TurnLooks {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view path) const { return std::hash<std::u16string_view>{}(path); }
  };
  std::mutex lock;
  std::uint64_t turn = 0;
  std::unordered_map<std::u16string, FS::FileLook, Hash, std::equal_to<>> looks;

  // Under lock: the look at path, made now when this turn has none.
  const FS::FileLook& At(LPCWSTR path) {
    if (const std::uint64_t now = KVRunLoop::Instance().TurnNumber(); now != turn) {
      looks.clear();
      turn = now;
    }
    const std::u16string_view asked(path);
    if (auto seen = looks.find(asked); seen != looks.end()) return seen->second;
    FS::FileLook look;
    Resolved r;
    if (NativeAlready(asked)) {
      look.native.assign(asked.begin(), asked.end());
      look.looked = ::stat(look.native.c_str(), &look.file) == 0;
    } else if (Resolve(path, &r)) {
      look.native = std::move(r.native);
      look.looked = ::stat(look.native.c_str(), &look.file) == 0;
    }
    return looks.emplace(std::u16string(asked), std::move(look)).first->second;
  }
};

TurnLooks& Looks() {
  static auto* looks = new TurnLooks();
  return *looks;
}

class KVFile : public ComObject<KVFile, IKVFile> {
 public:
  explicit KVFile(int fd) : fd_(fd) {}
  ~KVFile() override { ::close(fd_); }
  HRESULT Read(void* data, std::size_t length, std::size_t* read) override {
    if (read) *read = 0;
    if (!data && length) return E_POINTER;
    ssize_t n;
    do n = ::read(fd_, data, length);
    while (n < 0 && errno == EINTR);
    if (n < 0) return E_FAIL;
    if (read) *read = static_cast<std::size_t>(n);
    return S_OK;
  }
  HRESULT Write(const void* data, std::size_t length) override {
    if (!data && length) return E_POINTER;
    return WriteFully(fd_, data, length) ? S_OK : E_FAIL;
  }
  HRESULT Seek(std::int64_t offset) override {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? E_FAIL : S_OK;
  }
  std::int64_t GetSize() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  }
  HRESULT ReadAll(IKVBuffer** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = nullptr;
    auto out = MakeComObject<KVBuffer>();
    char chunk[65536];
    while (true) {
      std::size_t got = 0;
      HRESULT hr = Read(chunk, sizeof chunk, &got);
      if (FAILED(hr)) return hr;
      if (got == 0) break;
      hr = out->Write(chunk, got);
      if (FAILED(hr)) return hr;
    }
    *buffer = out.Detach();
    return S_OK;
  }

 private:
  int fd_;
};

}  // namespace
}  // namespace groundwork

namespace FS {
using namespace groundwork;

HRESULT AddFileSystem(DWORD type, LPCWSTR root, LPCWSTR name, DWORD readable, DWORD writable,
                      DWORD reserved) {
  if (type != 0 || !root || !name) return E_INVALIDARG;
  std::u16string_view n = StripColon(name);
  if (n.empty() || SameName(n, u"OSRoot") || n.find_first_of(u":\\/") != std::u16string_view::npos)
    return E_INVALIDARG;
  Resolved r;
  if (!Resolve(root, &r)) return E_INVALIDARG;
  std::string native = r.native;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  std::lock_guard lock(gMutex);
  for (const auto& fs : FileSystems())
    if (SameName(fs.name, n)) return E_INVALIDARG;
  FileSystems().push_back(NamedFileSystem{std::u16string(n), native, readable != 0, writable != 0});
  return S_OK;
}

HRESULT RemoveFileSystem(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  std::u16string_view n = StripColon(name);
  std::lock_guard lock(gMutex);
  auto& list = FileSystems();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (SameName(it->name, n)) {
      list.erase(it);
      return S_OK;
    }
  return S_FALSE;
}

bool ResolvePath(LPCWSTR path, std::string* nativePath) {
  Resolved r;
  if (!Resolve(path, &r)) return false;
  if (nativePath) *nativePath = std::move(r.native);
  return true;
}

std::string ResolvePathOrEmpty(LPCWSTR path) {
  std::string native;
  return ResolvePath(path, &native) ? native : std::string();
}

BOOL IsFileExist(LPCWSTR path) {
  Resolved r;
  if (!Resolve(path, &r)) return 0;
  struct stat st;
  return ::stat(r.native.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

FileLook LookThisTurn(LPCWSTR path) {
  if (!path) return FileLook{};
  TurnLooks& looks = Looks();
  std::lock_guard hold(looks.lock);
  return looks.At(path);
}

bool ThereThisTurn(LPCWSTR path) {
  if (!path) return false;
  TurnLooks& looks = Looks();
  std::lock_guard hold(looks.lock);
  return looks.At(path).There();
}

void ForgetTurnLooks() {
  TurnLooks& looks = Looks();
  std::lock_guard hold(looks.lock);
  looks.looks.clear();
}

HRESULT CreateFileW(LPCWSTR path, DWORD mode, IKVFile** file) {
  if (!file) return E_POINTER;
  *file = nullptr;
  Resolved r;
  if (!Resolve(path, &r)) return KV_E_NOTFOUND;
  bool wantRead = (mode & kOpenRead) != 0, wantWrite = (mode & kOpenWrite) != 0;
  if (!wantRead && !wantWrite) return E_INVALIDARG;
  if ((wantRead && !r.readable) || (wantWrite && !r.writable)) return E_FAIL;  // access denied
  int flags = O_CLOEXEC;
  if (wantWrite)
    flags |= (wantRead ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  else
    flags |= O_RDONLY;
  int fd = ::open(r.native.c_str(), flags, 0644);
  if (fd < 0) return errno == ENOENT ? KV_E_NOTFOUND : E_FAIL;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return E_FAIL;
  }
  *file = new KVFile(fd);
  return S_OK;
}

HRESULT ReadWholeFile(LPCWSTR path, IKVBuffer** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = nullptr;
  ComPtr<IKVFile> file;
  HRESULT hr = CreateFileW(path, kOpenRead, file.Put());
  if (FAILED(hr)) return hr;
  return file->ReadAll(buffer);
}
HRESULT CreateDirectoryW(LPCWSTR path) {
  Resolved r;
  if (!Resolve(path, &r)) return KV_E_NOTFOUND;
  if (!r.writable) return E_FAIL;
  struct stat st;
  if (::stat(r.native.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? S_FALSE : E_FAIL;
  // Each missing level from the top down.
  for (std::size_t slash = r.native.find('/', 1);; slash = r.native.find('/', slash + 1)) {
    std::string level = r.native.substr(0, slash);
    if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) return E_FAIL;
    if (slash == std::string::npos) break;
  }
  return S_OK;
}

HRESULT DeleteFileW(LPCWSTR path) {
  Resolved r;
  if (!Resolve(path, &r)) return KV_E_NOTFOUND;
  if (!r.writable) return E_FAIL;
  if (::unlink(r.native.c_str()) == 0) return S_OK;
  return errno == ENOENT ? KV_E_NOTFOUND : E_FAIL;
}
}  // namespace FS

namespace Util::FS {
CKVStringW GetParentDir(LPCWSTR path) {
  if (!path) return CKVStringW();
  std::u16string_view p(path);
  while (!p.empty() && (p.back() == u'\\' || p.back() == u'/')) p.remove_suffix(1);
  std::size_t sep = p.find_last_of(u"\\/");
  if (sep == std::u16string_view::npos) {
    // "messagecenter:file" has the file system's top as its folder.
    std::size_t colon = p.find(u':');
    return colon == std::u16string_view::npos ? CKVStringW() : CKVStringW(p.substr(0, colon + 1));
  }
  return CKVStringW(p.substr(0, sep + 1));
}
}  // namespace Util::FS
