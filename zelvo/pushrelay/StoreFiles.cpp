#include "StoreFiles.h"

#include <sys/stat.h>

namespace PushRelay {

StoreFiles::StoreFiles(std::filesystem::path database) : database_(std::move(database)) {}

std::optional<StoreFiles::Identity> StoreFiles::IdentityOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

void StoreFiles::Remember() {
  databaseId_ = IdentityOf(database_);
  walId_ = IdentityOf(Wal());
}

StoreFiles::State StoreFiles::Check() const {
  std::optional<Identity> database = IdentityOf(database_);
  if (!database) {
    std::error_code ec;
    return std::filesystem::is_directory(database_.parent_path(), ec) ? State::FileGone : State::FolderGone;
  }
  if (database != databaseId_) return State::FileOther;
  // While a connection is open in WAL mode its WAL file stays: only the last
  // connection to close removes it. One missing, or another in its place, was
  // taken from under this connection.
  if (walId_ && IdentityOf(Wal()) != walId_) return State::WalGone;
  return State::InPlace;
}

}  // namespace PushRelay
