/*
 * Fetches pictures over HTTP for listeners and keeps them on disk, indexed by URL, until they are
 * evicted or the object shuts down. Start answers from the cache or puts a transfer in flight;
 * when the HTTP layer reports its end, the transfer leaves the in-flight map, its file moves into
 * the temporary folder under a free name, the listeners are told and the cache is trimmed. The
 * in-flight map owns the transfer objects, and the cache map stands for the files on disk, so an
 * entry and its file are removed together.
 */
#include "model/Download.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "host/PlatformAccess.h"

namespace {

// Given to each stored picture whatever its real format. FreePicturePath cuts this length off the
// end of a name, so names must end in it.
constexpr char16_t kPictureExtension[] = u".jpg";

Download* gInstance = nullptr;

Download::PictureTime UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,         utc.tm_hour,
          utc.tm_min,         utc.tm_sec,     static_cast<int>(ms)};
}

// The per-user application-data folder; empty when it cannot be known.
std::string ApplicationDataFolder() {
  // A relative path in either variable is passed over, since it would depend on the current
  // directory.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

// Makes every missing level of a folder named by a file-system path.
bool MakeFolderLevels(const std::u16string& folder) {
  std::string native;
  if (!FS::ResolvePath(folder.c_str(), &native) || native.empty()) return false;
  std::error_code ec;
  std::filesystem::path level;
  for (const auto& part : std::filesystem::path(native)) {
    level /= part;
    // A trailing slash yields an empty last part, which names no new level.
    if (part.empty() || std::filesystem::is_directory(level, ec)) continue;
    // create_directory also returns false when the folder is already there, so the second look
    // accepts one that appeared since the check above.
    if (!std::filesystem::create_directory(level, ec) && !std::filesystem::is_directory(level, ec))
      return false;
  }
  return true;
}

void DeleteFile(const std::u16string& path) {
  const std::string native = FS::ResolvePathOrEmpty(path.c_str());
  std::error_code ec;
  if (!native.empty()) std::filesystem::remove(native, ec);
}

}  // namespace

Download& Download::Instance() {
  if (!gInstance) {
    gInstance = new Download();
    // The registry's second callback destroys the object; clearing the pointer lets a later call
    // make a new one.
    SingletonRegistry::Instance().Add(
        0, [] {},
        [] {
          delete gInstance;
          gInstance = nullptr;
        });
  }
  return *gInstance;
}

Download::Download() : clock_(UtcNow) {}

Download::~Download() {
  Shutdown();
}

// The numbers are unpadded: 2024-3-5 7:08:09.120 with transfer 4 gives "202435789124.jpg".
// Different moments can share a name (January 11 and November 1 both start "2024111"), which is
// why FreePicturePath checks it afterwards.
std::u16string Download::PictureFileName(const PictureTime& t, DWORD transferNumber) {
  return KVFormatW(u"%d%d%d%d%d%d%d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                   static_cast<DWORD>(t.millisecond) + transferNumber) +
         kPictureExtension;
}

// The result is worked out once, and an empty one is remembered too, so later changes to the
// environment have no effect.
const std::u16string& Download::TemporaryFolder() {
  if (!temporaryFolder_) {
    const std::string appData = ApplicationDataFolder();
    std::u16string folder;
    if (!appData.empty()) {
      folder =
          Util::Convert::Utf8ToUtf16(appData) + u"\\" + u"Halcot\\Zelvo\\" + u"Temp" + u"\\MessageCenter\\";
      std::replace(folder.begin(), folder.end(), u'/', u'\\');
      // A data folder that ends in a slash leaves a doubled separator at the join; one character
      // goes at a time until no pair is left.
      for (std::size_t at; (at = folder.find(u"\\\\")) != std::u16string::npos;) folder.erase(at, 1);
    }
    temporaryFolder_ = std::move(folder);
  }
  return *temporaryFolder_;
}

void Download::Start(const std::u16string& url, AppInfoObserver* listener) {
  if (!listener || listeners_.Contains(listener)) return;
  if (auto cached = cache_.find(url); cached != cache_.end()) {
    if (FS::IsFileExist(cached->second.c_str())) {
      // A copy, because the listener may call back into this object and remove the cache entry
      // while the path is still in use.
      const std::u16string path = cached->second;
      listener->OnDownloadFinished(url, path, true);
      return;
    }
    // The file has vanished from disk, so the entry is dropped and the picture fetched again.
    cache_.erase(cached);
  }

  auto download = std::make_unique<CKVHttpDownload>(this);
  download->SetLimits(limits_);
  download->ResetFormData();
  download->ClearRequestHeader();
  download->SetWithCookie(0);
  if (!download->Download(url.c_str(), 0, nullptr, 0)) {
    listener->OnDownloadFinished(url, u"", false);
    return;
  }
  // Taken before the pointer is moved into the map. OnDownloadFinished gets this same address and
  // finds the transfer by it.
  CKVHttpDownload* key = download.get();
  transfers_.emplace(key, Transfer{std::move(download), url, nextTransferNumber_++});
  listeners_.Add(listener);
}

void Download::RemoveListener(AppInfoObserver* listener) {
  listeners_.Remove(listener);
}

void Download::Shutdown() {
  // The map is emptied before anything is cancelled, so a finish reported during cancelling finds
  // no transfer and returns without storing a file or telling a listener.
  std::map<CKVHttpDownload*, Transfer> transfers = std::move(transfers_);
  transfers_.clear();
  for (auto& [key, transfer] : transfers) transfer.download->CancelDownload();
  transfers.clear();
  for (const auto& [url, path] : cache_) DeleteFile(path);
  cache_.clear();
}

std::optional<std::u16string> Download::CachedFile(const std::u16string& url) const {
  auto it = cache_.find(url);
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

void Download::OnDownloadFinished(CKVHttpDownload* finished, int result) {
  auto it = transfers_.find(finished);
  if (it == transfers_.end()) return;
  // Taken out of the map before the listeners run: they may start or cancel transfers, while this
  // local keeps the URL and the download alive until the end.
  Transfer transfer = std::move(it->second);
  transfers_.erase(it);

  std::u16string path;
  if (result == KV_HTTP_OK) {
    auto cached = cache_.find(transfer.url);
    if (cached != cache_.end() && FS::IsFileExist(cached->second.c_str())) {
      // A second transfer of a URL already fetched: the rows keep the file they
      // were given, and this transfer's copy goes with the transfer.
      path = cached->second;
    } else {
      path = StoreFile(*transfer.download, transfer.number);
      // Replaces the entry if the URL had one whose file is gone. An empty path means storing
      // failed, and the listeners hear it as a failed download.
      if (!path.empty()) cache_[transfer.url] = path;
    }
  }
  const bool succeeded = !path.empty();
  Notify(transfer.url, path, succeeded);
  if (succeeded) EvictBeyondLimit(transfer.url);
}

std::u16string Download::StoreFile(CKVHttpDownload& download, DWORD number) {
  const std::u16string& folder = TemporaryFolder();
  // The folder is checked for every picture, as it may have been deleted since the last one.
  if (folder.empty() || !MakeFolderLevels(folder)) return {};
  const std::u16string path = FreePicturePath(folder, PictureFileName(clock_(), number));
  if (!download.MoveDownloadFile(path.c_str(), 0) || !FS::IsFileExist(path.c_str())) return {};
  return path;
}

std::u16string Download::FreePicturePath(const std::u16string& folder, const std::u16string& fileName) const {
  const std::u16string stem =
      fileName.substr(0, fileName.size() - std::char_traits<char16_t>::length(kPictureExtension));
  // Cached paths count as taken even when their file is missing; otherwise two URLs could share
  // one path, and evicting one would delete the other's picture.
  auto taken = [&](const std::u16string& path) {
    if (FS::IsFileExist(path.c_str())) return true;
    return std::any_of(cache_.begin(), cache_.end(), [&](const auto& entry) { return entry.second == path; });
  };
  std::u16string path = folder + fileName;
  // If "a.jpg" is taken, "a_1.jpg" is tried, then "a_2.jpg", and so on.
  for (DWORD n = 1; taken(path); ++n) path = folder + stem + KVFormatW(u"_%u", n) + kPictureExtension;
  return path;
}

void Download::EvictBeyondLimit(const std::u16string& keptUrl) {
  while (cache_.size() > kCacheLimit) {
    auto victim = cache_.begin();
    // Stepping on is valid because the loop runs only with at least 51 entries, so a second one
    // exists.
    if (victim->first == keptUrl) ++victim;
    DeleteFile(victim->second);
    cache_.erase(victim);
  }
}

// Every registered listener hears each result, not just the one that asked, so a listener has to
// compare the URL with its own.
void Download::Notify(const std::u16string& url, const std::u16string& path, bool succeeded) {
  listeners_.ForEach([&](AppInfoObserver* listener) { listener->OnDownloadFinished(url, path, succeeded); });
}
