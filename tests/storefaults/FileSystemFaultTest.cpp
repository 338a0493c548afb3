// The file system misbehaving under the store: a full disk (pushctl under a
// file-size limit, and the VFS shim answering "full"), a read-only Data folder,
// a Data folder that vanishes while the store is open, the WAL deleted under an
// open store. Each write reports failure naming the cause (or the store mends
// the fault without loss), no earlier message is lost, and the store works
// again when the fault ends.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>

#include "ChangeRelay.h"
#include "FaultVfs.h"
#include "PushRelayTestSupport.h"
#include "StoreFaultSupport.h"

namespace {

using PushRelay::PushRelayStore;

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

// pushctl in a child that first applies a file-size limit (its signal ignored,
// so that writes fail instead) and, asNobody, drops to an unprivileged user when
// running as root.
Ran PushctlWith(const std::filesystem::path& root, std::vector<std::string> args, rlim_t fileSizeLimit = RLIM_INFINITY,
                bool asNobody = false) {
  args.insert(args.begin(), {StoreFaults::Pushctl(), "--root", root.string()});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::filesystem::path out = root.parent_path() / "ran.out", err = root.parent_path() / "ran.err";
  pid_t child = fork();
  if (child == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(o, 1);
    dup2(e, 2);
    if (fileSizeLimit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Ran ran;
  ran.code = StoreFaults::Wait(child);
  ran.out = StoreFaults::ReadAll(out);
  ran.err = StoreFaults::ReadAll(err);
  return ran;
}

std::string Listing(const std::filesystem::path& root) {
  return PushctlWith(root, {"list", "system"}).out;
}

class FileSystemFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // Readable by the unprivileged user the read-only case drops to.
    std::filesystem::permissions(temp_.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_exec);
    std::filesystem::create_directories(root_);
    for (int i = 1; i <= 5; ++i)
      ASSERT_EQ(PushctlWith(root_, {"post", "system", "--title", "kept " + std::to_string(i), "--time",
                                    std::to_string(1700000000 + i)})
                    .code,
                0);
    before_ = Listing(root_);
  }
  PushRelayTest::TempRoot temp_;
  std::filesystem::path root_ = temp_.Path() / "root";
  std::filesystem::path data_ = root_ / "Data";
  std::string before_;
};

TEST_F(FileSystemFaults, FullDiskFailsThePostNamingItAndKeepsTheRest) {
  // Room to open the store (its shared-memory file is 32 KiB), none for a
  // message of 100 KB: the WAL cannot grow past the limit.
  Ran full =
      PushctlWith(root_, {"post", "system", "--title", "too much", "--body", std::string(100000, 'x')}, 65536);
  EXPECT_EQ(full.code, 1);
  EXPECT_NE(full.err.find("not stored: "), std::string::npos) << full.err;
  EXPECT_NE(full.err.find("error"), std::string::npos) << "the cause is named: " << full.err;
  std::printf("[FileSystemFaults] pushctl under a 64 KiB file-size limit: %s", full.err.c_str());
  EXPECT_EQ(Listing(root_), before_);
  EXPECT_EQ(StoreFaults::IntegrityCheck(data_ / "pushstore.db"), "ok");
  EXPECT_EQ(PushctlWith(root_, {"post", "system", "--title", "room again"}).code, 0);
}

TEST_F(FileSystemFaults, DiskStayingFullFailsEveryWriteOfAnOpenStoreUntilItEmpties) {
  StoreFaults::FaultVfs& vfs = StoreFaults::FaultVfs::Install();
  PushRelayStore::OpenResult opened = PushRelayStore::Open(data_);
  ASSERT_TRUE(opened.store);
  PushRelayStore& store = *opened.store;
  vfs.Arm(StoreFaults::FaultKind::Write, 1, SQLITE_FULL, true);
  PushRelay::SystemPost post;
  post.title = "while full";
  post.body = std::string(9000, 'y');
  int failed = 0;
  for (int i = 0; i < 20; ++i)
    if (!store.PostSystem(post)) {
      ++failed;
      EXPECT_EQ(store.LastFailure(), "database or disk is full");
    }
  EXPECT_FALSE(store.MarkKindRead(MsgKind::System));
  EXPECT_EQ(store.LastFailure(), "database or disk is full");
  vfs.Disarm();
  EXPECT_EQ(failed, 20);
  EXPECT_EQ(store.MessageCount(MsgKind::System), 5u);
  EXPECT_TRUE(store.PostSystem(post)) << store.LastFailure();
  EXPECT_TRUE(store.MarkKindRead(MsgKind::System));
  std::printf("[FileSystemFaults] a full disk: %d calls failed, %d posts refused\n", vfs.Calls(), failed);
}

TEST_F(FileSystemFaults, ReadOnlyDataFolderRefusesTheWriteNamingItAndKeepsTheStore) {
  namespace fs = std::filesystem;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(root_, readOnly);
  for (const auto& entry : fs::directory_iterator(data_)) fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(data_, readOnly);
  // As root the permissions bind only once pushctl runs as another user.
  Ran refused = PushctlWith(root_, {"post", "system", "--title", "nowhere"}, RLIM_INFINITY, true);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("read-only"), std::string::npos) << refused.err;
  fs::permissions(data_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  for (const auto& entry : fs::directory_iterator(data_)) fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(root_, fs::perms::owner_all);
  EXPECT_EQ(Listing(root_), before_);
  EXPECT_EQ(PushctlWith(root_, {"post", "system", "--title", "writable again"}).code, 0);
}

TEST_F(FileSystemFaults, VanishedDataFolderFailsWritesUntilItIsBackAndLosesNothing) {
  PushRelayStore::OpenResult opened = PushRelayStore::Open(data_);
  ASSERT_TRUE(opened.store);
  PushRelayStore& store = *opened.store;
  PushRelay::SystemPost post;
  post.title = "in the WAL only";
  ASSERT_TRUE(store.PostSystem(post));

  const std::filesystem::path away = temp_.Path() / "Data.away";
  std::filesystem::rename(data_, away);
  post.title = "while gone";
  EXPECT_FALSE(store.PostSystem(post));
  EXPECT_NE(store.LastFailure().find("is gone"), std::string::npos) << store.LastFailure();
  EXPECT_FALSE(store.MarkKindRead(MsgKind::System));

  std::filesystem::rename(away, data_);
  post.title = "back";
  EXPECT_TRUE(store.PostSystem(post)) << store.LastFailure();
  opened.store.reset();
  std::string after = Listing(root_);
  for (const char* title : {"kept 1", "kept 5", "in the WAL only", "back"})
    EXPECT_NE(after.find(title), std::string::npos) << title << " is lost:\n" << after;
  EXPECT_EQ(after.find("while gone"), std::string::npos);
}

TEST_F(FileSystemFaults, DeletedDatabaseFileIsWrittenAgainFromTheOpenStore) {
  PushRelayStore::OpenResult opened = PushRelayStore::Open(data_);
  ASSERT_TRUE(opened.store);
  PushRelay::SystemPost post;
  post.title = "in the WAL only";
  ASSERT_TRUE(opened.store->PostSystem(post));
  std::filesystem::remove(data_ / "pushstore.db");
  post.title = "after the deletion";
  EXPECT_TRUE(opened.store->PostSystem(post)) << opened.store->LastFailure();
  opened.store.reset();
  std::string after = Listing(root_);
  for (const char* title : {"kept 1", "kept 5", "in the WAL only", "after the deletion"})
    EXPECT_NE(after.find(title), std::string::npos) << title << " is lost:\n" << after;
  EXPECT_EQ(StoreFaults::IntegrityCheck(data_ / "pushstore.db"), "ok");
}

TEST_F(FileSystemFaults, WalDeletedUnderAnOpenStoreKeepsItsChangesAndOthersReadThem) {
  PushRelayStore::OpenResult opened = PushRelayStore::Open(data_);
  ASSERT_TRUE(opened.store);
  PushRelayStore& store = *opened.store;
  PushRelayTest::ManualLoop loop;
  auto relay = std::make_unique<PushRelay::ChangeRelay>(store, &loop);
  relay->Add([](const PushCommand*) {}, 0, 0, ~0u, ~0u);
  PushRelay::SystemPost post;
  post.title = "in the WAL only";
  ASSERT_TRUE(store.PostSystem(post));
  ASSERT_TRUE(std::filesystem::exists(data_ / "pushstore.db-wal"));
  std::filesystem::remove(data_ / "pushstore.db-wal");

  // The open store hears the deletion through its folder watch and mends it at
  // once: its changes go into the database before another process looks.
  for (int i = 0; i < 50 && !std::filesystem::exists(data_ / "pushstore.db-wal"); ++i) loop.PollOnce(20);
  std::string seen = Listing(root_);
  EXPECT_NE(seen.find("in the WAL only"), std::string::npos) << "another process does not see it:\n" << seen;
  Ran other = PushctlWith(root_, {"post", "system", "--title", "from another process"});
  EXPECT_EQ(other.code, 0) << other.err;
  post.title = "after the deletion";
  EXPECT_TRUE(store.PostSystem(post)) << store.LastFailure();
  relay.reset();
  opened.store.reset();
  std::string after = Listing(root_);
  for (const char* title : {"kept 1", "kept 5", "in the WAL only", "from another process", "after the deletion"})
    EXPECT_NE(after.find(title), std::string::npos) << title << " is lost:\n" << after;
  EXPECT_EQ(StoreFaults::IntegrityCheck(data_ / "pushstore.db"), "ok");
}

// A store whose change relay watches its folder, with one change made and that
// change's own echo read: the watch is quiet, and the next change trusts it.
class WatchedStore {
 public:
  explicit WatchedStore(const std::filesystem::path& data) : opened_(PushRelayStore::Open(data)) {
    if (!opened_.store) return;
    relay_ = std::make_unique<PushRelay::ChangeRelay>(*opened_.store, &loop_);
    relay_->Add([](const PushCommand*) {}, 0, 0, ~0u, ~0u);
  }
  bool Ready() const { return opened_.store && opened_.store->HasFolderWatch(); }
  PushRelayStore& Store() { return *opened_.store; }
  bool Post(const std::string& title) {
    PushRelay::SystemPost post;
    post.title = title;
    return opened_.store->PostSystem(post).has_value();
  }
  bool FirstPost(const std::string& title) {
    if (!Post(title)) return false;
    while (loop_.PollOnce(0)) loop_.RunPosted();
    return true;
  }
  // Lets the relay read what its watch heard.
  void ReadWatch() { loop_.PollOnce(1000); }
  void Close() {
    relay_.reset();
    opened_.store.reset();
  }

 private:
  PushRelayStore::OpenResult opened_;
  PushRelayTest::ManualLoop loop_;
  std::unique_ptr<PushRelay::ChangeRelay> relay_;
};

// A process whose folder watch hears the store's files looks at them only
// after the watch heard something: a file (the signal file too) taken away
// just before a change, with the watch not read yet, or once the watch was
// read, is mended all the same and nothing is lost.
TEST_F(FileSystemFaults, AWatchedStoreMendsAFileTakenJustBeforeAChange) {
  struct Case {
    const char* what;
    const char* file;
    bool watchRead;
  } cases[] = {
      {"database deleted, watch unread", "pushstore.db", false},
      {"database deleted, watch read", "pushstore.db", true},
      {"WAL deleted, watch unread", "pushstore.db-wal", false},
      {"WAL deleted, watch read", "pushstore.db-wal", true},
      {"signal file deleted, watch unread", "pushstore.changed", false},
      {"signal file deleted, watch read", "pushstore.changed", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedStore watched(data_);
    ASSERT_TRUE(watched.Ready());
    const std::string before = "before " + std::to_string(++n), after = "after " + std::to_string(n);
    ASSERT_TRUE(watched.FirstPost(before));
    ASSERT_TRUE(std::filesystem::remove(data_ / c.file));
    if (c.watchRead) watched.ReadWatch();
    EXPECT_TRUE(watched.Post(after)) << watched.Store().LastFailure();
    // Other processes hear the change through the signal file at its path.
    const std::string last = std::to_string(watched.Store().LastJournalId());
    std::string signal;
    std::getline(std::ifstream(data_ / "pushstore.changed"), signal);
    EXPECT_EQ(signal, std::string(20 - last.size(), '0') + last);
    watched.Close();
    const std::string listed = Listing(root_);
    for (const std::string& title : {std::string("kept 1"), std::string("kept 5"), before, after})
      EXPECT_NE(listed.find(title), std::string::npos) << title << " is lost:\n" << listed;
    EXPECT_EQ(StoreFaults::IntegrityCheck(data_ / "pushstore.db"), "ok");
  }
}

// The store's folder, or one above it, moved away under a watched store: the
// watch no longer answers for the path, and writes fail as they do unwatched
// until the folder is back.
TEST_F(FileSystemFaults, AWatchedStoreWhoseFolderMovesFailsWritesUntilItIsBack) {
  struct Case {
    const char* what;
    std::filesystem::path moved;
    bool watchRead;
  } cases[] = {
      {"Data moved, watch unread", data_, false},
      {"Data moved, watch read", data_, true},
      {"the folder above moved, watch unread", root_, false},
      {"the folder above moved, watch read", root_, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedStore watched(data_);
    ASSERT_TRUE(watched.Ready());
    const std::string before = "before " + std::to_string(++n), gone = "while gone " + std::to_string(n),
                      back = "back " + std::to_string(n);
    ASSERT_TRUE(watched.FirstPost(before));
    const std::filesystem::path away = c.moved.string() + ".away";
    std::filesystem::rename(c.moved, away);
    if (c.watchRead) {
      watched.ReadWatch();
      EXPECT_FALSE(watched.Store().HasFolderWatch());
    }
    EXPECT_FALSE(watched.Post(gone));
    EXPECT_NE(watched.Store().LastFailure().find("is gone"), std::string::npos) << watched.Store().LastFailure();
    std::filesystem::rename(away, c.moved);
    EXPECT_TRUE(watched.Post(back)) << watched.Store().LastFailure();
    watched.Close();
    const std::string listed = Listing(root_);
    for (const std::string& title : {std::string("kept 5"), before, back})
      EXPECT_NE(listed.find(title), std::string::npos) << title << " is lost:\n" << listed;
    EXPECT_EQ(listed.find(gone), std::string::npos);
  }
}

}  // namespace
