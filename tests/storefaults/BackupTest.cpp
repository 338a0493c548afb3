// pushctl export and import: every record of a store written out (as text and
// as JSON) and read back into an empty store identical record for record; an
// export of a store being written is one consistent moment; bad input is
// refused whole, naming its line.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "PushRelayTestSupport.h"
#include "StoreFaultSupport.h"

namespace {

using PushRelay::PushRelayStore;
using PushRelay::StoreBackup;

std::unique_ptr<PushRelayStore> Demo(const std::filesystem::path& data) {
  std::filesystem::create_directories(data);
  std::filesystem::copy_file(std::filesystem::path(STOREFAULTS_DATA) / "pushstore-v1.db", data / "pushstore.db");
  PushRelayStore::OpenResult opened = PushRelayStore::Open(data);
  EXPECT_TRUE(opened.store) << opened.error;
  // Texts an export must carry through: tabs, line breaks, quotes, backslashes.
  PushRelay::SystemPost post;
  post.title = "tab\there \"quoted\" back\\slash";
  post.body = "two\nlines\r\n and \x01 a control";
  post.time = 1700000500;
  EXPECT_TRUE(opened.store->PostSystem(post));
  EXPECT_TRUE(opened.store->SetShielded(2001, true).value_or(false));
  return std::move(opened.store);
}

std::string Export(PushRelayStore& store, StoreBackup::Format format) {
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(StoreBackup::Export(store, format, out, &error)) << error;
  return out.str();
}

class Backups : public ::testing::TestWithParam<StoreBackup::Format> {};

TEST_P(Backups, ImportIntoAnEmptyStoreGivesTheSameRecordsAndJournalsThem) {
  PushRelayTest::TempRoot root;
  std::unique_ptr<PushRelayStore> source = Demo(root.Path() / "a");
  const std::string exported = Export(*source, GetParam());
  PushRelayStore::OpenResult target = PushRelayStore::Open(root.Path() / "b");
  ASSERT_TRUE(target.store);
  std::istringstream in(exported);
  StoreBackup::ImportResult imported = StoreBackup::Import(*target.store, in);
  ASSERT_TRUE(imported.ok) << imported.error;
  EXPECT_EQ(imported.records, 41);
  EXPECT_EQ(Export(*target.store, GetParam()), exported);
  EXPECT_EQ(Export(*target.store, StoreBackup::Format::Text), Export(*source, StoreBackup::Format::Text));
  // Pages running meanwhile hear every imported message as new.
  EXPECT_EQ(StoreFaults::JournalMatchesPosts(*target.store).find("system"), std::string::npos);
  // A second import would mix two stores: refused, nothing written.
  std::istringstream again(exported);
  StoreBackup::ImportResult twice = StoreBackup::Import(*target.store, again);
  EXPECT_FALSE(twice.ok);
  EXPECT_NE(twice.error.find("not empty"), std::string::npos) << twice.error;
}

INSTANTIATE_TEST_SUITE_P(BothFormats, Backups, ::testing::Values(StoreBackup::Format::Text, StoreBackup::Format::Json),
                         [](const auto& info) { return info.param == StoreBackup::Format::Json ? "Json" : "Text"; });

TEST(Backups, BadLinesAreRefusedWholeNamingTheLine) {
  struct Case {
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"{\"record\":\"system\",\"id\":1}", "exactly the fields"},
      {"{\"record\":\"nothing\"}", "unknown record"},
      {"{\"record\":\"shielded\",\"app_id\":\"7\"}", "not an integer"},
      {"{\"record\":\"shielded\",\"app_id\":7", "missing ','"},
      {"{\"record\":\"shielded\",\"app_id\":7,\"app_id\":8}", "given twice"},
      {"shielded\tapp_id=-4", "out of range"},
      {"group\tid=1\tbox=3\tapp_id=1\tshare_kind=0\tgroup_key=\ttime=1\tfriend_id=0\ttitle=\ttext=\tparam=\t"
       "picture_url=\tapp_name=\tdescription=\tunread=1",
       "'box' out of range"},
      {"shielded\tapp_id=1); DROP TABLE system_msg; --", "not an integer"},
  };
  PushRelayTest::TempRoot root;
  PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
  ASSERT_TRUE(opened.store);
  for (const Case& c : cases) {
    std::istringstream in(std::string("shielded\tapp_id=5\n") + c.line + "\n");
    StoreBackup::ImportResult result = StoreBackup::Import(*opened.store, in);
    EXPECT_FALSE(result.ok) << c.line;
    EXPECT_NE(result.error.find("line 2: "), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.line << " -> " << result.error;
    EXPECT_FALSE(opened.store->IsShielded(5)) << "the good first line stayed after a bad one";
  }
}

TEST(Backups, ExportOfAStoreBeingWrittenIsOneMoment) {
  PushRelayTest::TempRoot root;
  std::unique_ptr<PushRelayStore> store = Demo(root.Data());
  // A writer in another process posts while the export runs; every export
  // holds a whole number of its posts and counts that agree with its lines.
  const pid_t writer = StoreFaults::Spawn({StoreFaults::Writer(), "post", root.Data().string(), "w"},
                                          root.Path() / "writer.out");
  ASSERT_GT(writer, 0);
  // The writer posts its messages in turn, system, dynamic, share, my share,
  // each to its own table's rows; an export read table by table at different
  // moments would hold some kind's later posts without another's earlier ones.
  // One read transaction holds exactly the posts w-0 to w-k for some k.
  int exports = 0, posts = 0;
  for (; exports < 30; ++exports) {
    const std::string text = Export(*store, StoreBackup::Format::Text);
    std::set<int> keys;
    for (size_t at = text.find("=w-"); at != std::string::npos; at = text.find("=w-", at + 1)) {
      size_t end = text.find('\t', at);
      keys.insert(std::stoi(text.substr(at + 3, end - at - 3)));
    }
    if (!keys.empty()) {
      EXPECT_EQ(*keys.rbegin() + 1, static_cast<int>(keys.size())) << "posts are missing";
    }
    posts = static_cast<int>(keys.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GT(posts, 0) << "the writer wrote nothing while the exports ran";
  ::kill(writer, SIGKILL);
  StoreFaults::Wait(writer);
  // The read transaction is what makes it one moment: the same export while
  // nobody writes matches a second one exactly.
  EXPECT_EQ(Export(*store, StoreBackup::Format::Text), Export(*store, StoreBackup::Format::Text));
}

}  // namespace
