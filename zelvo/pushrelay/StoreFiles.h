// Which files the store's connection has open, so that a write can first make
// sure they are still the ones at the store's path. A connection whose file or
// WAL was deleted or moved away would otherwise write on into a file no one
// finds again, report success, and lose the change when it closes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace PushRelay {

class StoreFiles {
 public:
  explicit StoreFiles(std::filesystem::path database);

  // Notes the files just opened.
  void Remember();

  enum class State {
    InPlace,     // the connection's files are the ones at the path
    WalGone,     // the database is in place, its WAL was deleted under it
    FileGone,    // the database file is gone; its folder is there
    FileOther,   // another database file stands at the path
    FolderGone,  // the Data folder itself is gone
  };
  State Check() const;

  const std::filesystem::path& Database() const { return database_; }
  std::filesystem::path Wal() const { return database_.string() + "-wal"; }

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
  };
  static std::optional<Identity> IdentityOf(const std::filesystem::path& file);

  std::filesystem::path database_;
  std::optional<Identity> databaseId_;
  std::optional<Identity> walId_;
};

}  // namespace PushRelay
