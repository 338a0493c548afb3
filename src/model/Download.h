// Pictures named by URL, fetched over HTTP into a temporary folder of the
// user's profile and kept there for reuse while the app runs. The rows wait for
// them as listeners (their AppInfoObserver, whose download hook hears the URL,
// the local file and whether it is there). One object serves the whole app;
// everything happens on the UI thread.
//
// Cache: at most 50 pictures; past that the entry whose URL sorts first goes,
// with its file, except the one just fetched. Picture files never replace one
// another. Shutdown (or the object's end) deletes every cached file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zelvo/groundwork/CKVHttpDownload.h>

#include "host/AppInfoObserver.h"

class Download : public CKVHttpDownloadSink {
 public:
  static constexpr std::size_t kCacheLimit = 50;

  // The moment a picture is named after, in UTC.
  struct PictureTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
  };
  using Clock = std::function<PictureTime()>;

  // The app's one object, made on first use and destroyed when the app unloads.
  static Download& Instance();

  Download();
  ~Download() override;
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // Asks for the picture at url on behalf of listener. A cached picture is
  // told at once, before this returns; so is a transfer that cannot start
  // (with an empty path and false). Otherwise the listener joins the list and
  // hears every transfer that ends. A null listener, or one already listening,
  // is ignored.
  void Start(const std::u16string& url, AppInfoObserver* listener);
  // The listener hears nothing more.
  void RemoveListener(AppInfoObserver* listener);
  // Cancels every transfer in flight and deletes every cached file.
  void Shutdown();

  // The picture fetched for url, while it is cached.
  std::optional<std::u16string> CachedFile(const std::u16string& url) const;
  std::size_t CachedCount() const { return cache_.size(); }
  std::size_t TransfersInFlight() const { return transfers_.size(); }
  // The user's application-data folder + "\Halcot\Zelvo\Temp\MessageCenter\",
  // worked out on first need from $XDG_DATA_HOME (else ~/.local/share); empty
  // when neither is known.
  const std::u16string& TemporaryFolder();

  // Limits for the transfers started from now on.
  void SetLimits(const KVHttpLimits& limits) { limits_ = limits; }
  // Replaces the clock that names the pictures (the current UTC time).
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // The product's name of a picture: the seven numbers run together, the
  // transfer's number added to the milliseconds, then ".jpg".
  static std::u16string PictureFileName(const PictureTime& time, DWORD transferNumber);

  void OnDownloadFinished(CKVHttpDownload* transfer, int result) override;

 private:
  struct Transfer {
    std::unique_ptr<CKVHttpDownload> download;
    std::u16string url;
    DWORD number = 0;
  };

  // Moves the transfer's file into the temporary folder; the path, or empty.
  std::u16string StoreFile(CKVHttpDownload& download, DWORD number);
  // A name in the temporary folder that neither a file on disk nor a cached
  // picture uses.
  std::u16string FreePicturePath(const std::u16string& folder, const std::u16string& fileName) const;
  void EvictBeyondLimit(const std::u16string& keptUrl);
  void Notify(const std::u16string& url, const std::u16string& path, bool succeeded);

  std::map<CKVHttpDownload*, Transfer> transfers_;
  std::map<std::u16string, std::u16string> cache_;
  // Rows, which a finished download may lead to destroy or create: the walk
  // calls only listeners still registered.
  KVObserverList<AppInfoObserver> listeners_;
  std::optional<std::u16string> temporaryFolder_;
  KVHttpLimits limits_;
  Clock clock_;
  DWORD nextTransferNumber_ = 0;
};
