/*
 * Checks how prefixed paths are mapped to native ones, and the file operations built on that
 * mapping. The fixture registers a temporary folder under a name; the tests resolve paths, look
 * for files, read, write, create and delete through it, and compare with the real folder. Paths
 * must not climb out of a registered root, while OSRoot and unprefixed paths reach the whole
 * machine. Looks at files are remembered for one turn of the run loop, so those tests step the
 * loop to start a new turn.
 */
#include <gtest/gtest.h>

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>

#include <filesystem>

#include "TestPrint.h"
#include "support/TempDir.h"

namespace {

// Gives each test a fresh folder registered as messagecenter. Registrations outlast the fixture
// and a taken name is refused, so TearDown must remove it or the next SetUp would fail.
class GroundworkFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.Path() + "/Bundle";
    dir.Write("Bundle/Xtml/MessageCenter.xml", "<x/>");
    // Lies beside the registered root, so a path that escaped through .. would find a real file.
    dir.Write("outside.txt", "secret");
    ASSERT_EQ(FS::AddFileSystem(0, dir.FsPath("Bundle"), u"messagecenter:", 1, 0, 1), S_OK);
  }
  void TearDown() override { FS::RemoveFileSystem(u"messagecenter:"); }
  TempDir dir;
  std::string root;
};

TEST_F(GroundworkFileSystem, PathsResolveToNativePaths) {
  struct {
    const char16_t* path;
    std::string want;  // relative to the file system's root, "" when it must not resolve
  } cases[] = {
      {u"messagecenter:Xtml\\MessageCenter.xml", "/Xtml/MessageCenter.xml"},
      {u"MessageCenter:xtml/a", "/xtml/a"},  // names ignore case
      {u"messagecenter:\\\\Xtml\\\\\\a", "/Xtml/a"},
      {u"messagecenter:Xtml\\.\\..\\Xtml\\a", "/Xtml/a"},
      {u"messagecenter:", ""},
      {u"messagecenter:..\\outside.txt", "!"},
      {u"messagecenter:Xtml\\..\\..\\outside.txt", "!"},
      {u"messagecenter:/../outside.txt", "!"},
      {u"unknown:file", "!"},
  };
  for (const auto& c : cases) {
    std::string native;
    bool ok = FS::ResolvePath(c.path, &native);
    // A want of "!" marks a path that must not resolve. Any other want is appended to the root, so
    // the empty one stands for the root itself.
    if (c.want == "!") {
      EXPECT_FALSE(ok) << CKVStringW(c.path).ToUtf8() << " -> " << native;
    } else {
      EXPECT_TRUE(ok) << CKVStringW(c.path).ToUtf8();
      EXPECT_EQ(native, root + c.want) << CKVStringW(c.path).ToUtf8();
    }
  }
}

TEST_F(GroundworkFileSystem, RootEndingInABackslashJoinedToANameBeginningWithOneNamesTheSameFile) {
  // SetUp registered the name with its colon; removing and adding it without one shows that the
  // colon is optional.
  FS::RemoveFileSystem(u"messagecenter");
  CKVStringW rootWithSlash = dir.FsPath() + u"\\Bundle\\";
  ASSERT_EQ(FS::AddFileSystem(0, rootWithSlash, u"messagecenter", 1, 0, 1), S_OK);
  // Simple joining would double the separator between Bundle and Xtml; both spellings must come to
  // one native path.
  EXPECT_EQ(FS::ResolvePathOrEmpty(u"messagecenter:\\Xtml\\MessageCenter.xml"),
            FS::ResolvePathOrEmpty(u"messagecenter:Xtml\\MessageCenter.xml"));
  EXPECT_TRUE(FS::IsFileExist(u"messagecenter:\\Xtml\\MessageCenter.xml"));
}

TEST_F(GroundworkFileSystem, OSRootAndUnprefixedPathsAreTheMachinesOwn) {
  std::string file = dir.Path() + "/outside.txt";
  struct {
    CKVStringW path;
    std::string want;
  } cases[] = {
      {CKVStringW::FromUtf8("OSRoot:" + file), file},
      {CKVStringW::FromUtf8(file), file},
      {CKVStringW::FromUtf8("osroot:" + dir.Path() + "/Bundle/..\\outside.txt"), file},
      {u"OSRoot:\\..\\etc", ""},           // nothing is above "/"
      {u"OSRoot:rel\\..\\..\\x", "../x"},  // relative paths stay relative
      {u"OSRoot:a\\..\\..\\..\\b\\c\\..", "../../b"},
      {u"OSRoot:..\\..", "../.."},
      {u"OSRoot:a\\..", "."},
      {u"OSRoot:\\", "/"},
      {u"OSRoot:\\a\\..\\b", "/b"},
  };
  // In rel\..\..\x the first .. cancels rel and the second has nothing left to cancel, so it stays
  // and gives ../x. In an absolute path such a surplus .. is dropped.
  for (const auto& c : cases) EXPECT_EQ(FS::ResolvePathOrEmpty(c.path), c.want) << c.path.ToUtf8();
}

TEST_F(GroundworkFileSystem, ExistenceAndReading) {
  EXPECT_TRUE(FS::IsFileExist(u"messagecenter:Xtml\\MessageCenter.xml"));
  // Folders count as existing, though opening one for reading fails below.
  EXPECT_TRUE(FS::IsFileExist(u"messagecenter:Xtml"));
  EXPECT_FALSE(FS::IsFileExist(u"messagecenter:Xtml\\missing.xml"));
  EXPECT_FALSE(FS::IsFileExist(u"messagecenter:..\\outside.txt"));
  EXPECT_FALSE(FS::IsFileExist(nullptr));

  ComPtr<IKVFile> file;
  ASSERT_EQ(FS::CreateFileW(u"messagecenter:Xtml\\MessageCenter.xml", FS::kOpenRead, file.Put()), S_OK);
  EXPECT_EQ(file->GetSize(), 4);
  ComPtr<IKVBuffer> bytes;
  ASSERT_EQ(file->ReadAll(bytes.Put()), S_OK);
  // The length is passed explicitly, so the check does not rely on a terminating zero in the
  // buffer.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes->GetData()), bytes->GetLength()), "<x/>");
  EXPECT_EQ(FS::CreateFileW(u"messagecenter:nothing", FS::kOpenRead, file.Put()), KV_E_NOTFOUND);
  EXPECT_LT(FS::CreateFileW(u"messagecenter:Xtml", FS::kOpenRead, file.Put()), 0);  // a folder
}

// A look at a machine path takes a short way when the path is already native;
// it must come to what the resolver makes of the same text, and see the same file.
TEST_F(GroundworkFileSystem, ATurnsLookAtAMachinePathSeesWhatTheResolverNames) {
  const std::string base = dir.Path() + "/Bundle/Xtml";
  const std::string cases[] = {
      base + "/MessageCenter.xml",      base + "//MessageCenter.xml",      base + "/./MessageCenter.xml",
      base + "/../Xtml/MessageCenter.xml", base + "/MessageCenter.xml/",  base + "\\MessageCenter.xml",
      base + "/.hidden",                base + "/x..y",                    base + "/\xC3\xA9t\xC3\xA9.xml",
      "/",                              "relative/MessageCenter.xml",
  };
  for (const std::string& text : cases) {
    // Starts a new turn, so that no look kept from the previous case can answer for this one.
    KVRunLoop::Instance().RunOnce(0);
    const std::u16string path = Util::Convert::Utf8ToUtf16(text);
    const FS::FileLook look = FS::LookThisTurn(path.c_str());
    EXPECT_EQ(look.native, FS::ResolvePathOrEmpty(path.c_str())) << text;
    // Holds for missing files too: the look and the direct check must agree either way.
    EXPECT_EQ(look.There(), FS::IsFileExist(path.c_str()) != 0) << text;
  }
}

TEST_F(GroundworkFileSystem, ATurnsLookIsSharedUntilTheTurnEndsOrIsForgotten) {
  const char16_t* path = u"messagecenter:Xtml\\MessageCenter.xml";
  KVRunLoop::Instance().RunOnce(0);
  FS::FileLook first = FS::LookThisTurn(path);
  EXPECT_EQ(first.native, root + "/Xtml/MessageCenter.xml");
  ASSERT_TRUE(first.There());
  EXPECT_EQ(first.file.st_size, 4);

  dir.Write("Bundle/Xtml/MessageCenter.xml", "<rewritten/>");
  // The file now holds 12 bytes, yet the remembered look still reports the 4 of <x/>.
  EXPECT_EQ(FS::LookThisTurn(path).file.st_size, 4) << "rewritten during the turn";
  // Drops the remembered looks without ending the turn, so the next look sees the new size.
  FS::ForgetTurnLooks();
  EXPECT_EQ(FS::LookThisTurn(path).file.st_size, 12);
  std::filesystem::remove(root + "/Xtml/MessageCenter.xml");
  // The look taken just above, after the rewrite, still answers although the file is gone.
  EXPECT_TRUE(FS::ThereThisTurn(path)) << "removed during the turn";
  // Ending the turn drops the looks as well, so the removal becomes visible.
  KVRunLoop::Instance().RunOnce(0);
  EXPECT_FALSE(FS::ThereThisTurn(path));
  EXPECT_TRUE(FS::ThereThisTurn(u"messagecenter:Xtml")) << "a folder is there, as for IsFileExist";

  const FS::FileLook escape = FS::LookThisTurn(u"messagecenter:..\\outside.txt");
  EXPECT_TRUE(escape.native.empty());
  EXPECT_FALSE(escape.There());
  EXPECT_FALSE(FS::ThereThisTurn(nullptr));
}

TEST_F(GroundworkFileSystem, WritingNeedsAWritableFileSystem) {
  ComPtr<IKVFile> file;
  EXPECT_LT(FS::CreateFileW(u"messagecenter:new.txt", FS::kOpenWrite, file.Put()), 0);
  ASSERT_EQ(FS::AddFileSystem(0, dir.FsPath(), u"scratch", 1, 1, 0), S_OK);
  ASSERT_EQ(FS::CreateFileW(u"scratch:new.txt", FS::kOpenWrite, file.Put()), S_OK);
  EXPECT_EQ(file->Write("abc", 3), S_OK);
  // The file object is let go before the contents are read back through the native path.
  file.Reset();
  EXPECT_EQ(TempDir::Read(dir.Path() + "/new.txt"), "abc");
  FS::RemoveFileSystem(u"scratch");
}

TEST_F(GroundworkFileSystem, FoldersAreMadeLevelByLevelAndFilesDeleted) {
  // None of the four levels exists yet, so one call must create them all. The trailing separator
  // lets file names be appended directly.
  CKVStringW folder = dir.FsPath() + u"\\Halcot\\Zelvo\\Temp\\MessageCenter\\";
  EXPECT_EQ(FS::CreateDirectoryW(folder), S_OK);
  // An existing folder is not an error: S_FALSE is a success code that says nothing was made.
  EXPECT_EQ(FS::CreateDirectoryW(folder), S_FALSE);
  // Two steps up from MessageCenter lead to Zelvo, and Temp is then found inside it.
  EXPECT_TRUE(FS::IsFileExist(folder + u"..\\..\\Temp"));
  dir.Write("Halcot/Zelvo/Temp/MessageCenter/1.jpg", "x");
  EXPECT_EQ(FS::DeleteFileW(folder + u"1.jpg"), S_OK);
  EXPECT_EQ(FS::DeleteFileW(folder + u"1.jpg"), KV_E_NOTFOUND);
  EXPECT_FALSE(FS::IsFileExist(folder + u"1.jpg"));
  // A read-only file system changes nothing.
  EXPECT_LT(FS::CreateDirectoryW(u"messagecenter:NewFolder"), 0);
  EXPECT_LT(FS::DeleteFileW(u"messagecenter:Xtml\\MessageCenter.xml"), 0);
  // The refused delete must also have left the file in place.
  EXPECT_TRUE(FS::IsFileExist(u"messagecenter:Xtml\\MessageCenter.xml"));
}

TEST_F(GroundworkFileSystem, AddingAndRemoving) {
  EXPECT_EQ(FS::AddFileSystem(0, dir.FsPath(), u"messagecenter:", 1, 0, 1), E_INVALIDARG);  // taken
  EXPECT_EQ(FS::AddFileSystem(0, dir.FsPath(), u"OSRoot:", 1, 0, 1), E_INVALIDARG);
  // Without its colon this name is empty.
  EXPECT_EQ(FS::AddFileSystem(0, dir.FsPath(), u":", 1, 0, 1), E_INVALIDARG);
  EXPECT_EQ(FS::AddFileSystem(1, dir.FsPath(), u"other", 1, 0, 1), E_INVALIDARG);
  EXPECT_EQ(FS::RemoveFileSystem(u"messagecenter:"), S_OK);
  EXPECT_FALSE(FS::IsFileExist(u"messagecenter:Xtml\\MessageCenter.xml"));
  // Removing an unknown name is harmless, which lets TearDown run whatever a test has done.
  EXPECT_EQ(FS::RemoveFileSystem(u"messagecenter:"), S_FALSE);
  EXPECT_EQ(FS::AddFileSystem(0, dir.FsPath("Bundle"), u"messagecenter:", 1, 0, 1), S_OK);  // again, once
}

// The path is cut as text: a .. inside it is kept and nothing is looked up on disk. Trailing
// separators are skipped first, so /root/bin/ gives /root/. A file system prefix counts as a
// folder, and a path with nothing above it gives an empty result.
TEST(GroundworkParentDir, KeepsTheFolderWithItsSeparator) {
  struct {
    const char16_t* path;
    const char16_t* want;
  } cases[] = {
      {u"C:\\root\\bin\\..\\SysApps\\messagecenter\\app.tpc", u"C:\\root\\bin\\..\\SysApps\\messagecenter\\"},
      {u"/root/bin/", u"/root/"},
      {u"/root/bin\\\\", u"/root/"},
      {u"app.tpc", u""},
      {u"messagecenter:app.tpc", u"messagecenter:"},
      {u"/", u""},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Util::FS::GetParentDir(c.path), c.want) << CKVStringW(c.path).ToUtf8();
  EXPECT_TRUE(Util::FS::GetParentDir(nullptr).IsEmpty());
}

}  // namespace
