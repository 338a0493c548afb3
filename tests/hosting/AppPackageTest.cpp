// Reading the app package: the tree form and the XML form, the log entry on a
// bad configuration, the bundle file system, translations and the UI settings.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVStringBundle.h>
#include <zelvo/groundwork/UtilConvert.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "hosting/AppModule.h"
#include "hosting/AppPackage.h"
#include "support/TestRoot.h"
#include "support/UiConfigStandIn.h"

namespace {

// A path the app builds, as the native path it names.
std::string NativePath(const std::u16string& path) {
  std::string native = Util::Convert::Utf16ToUtf8(path);
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AppPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiConfigAnswers();
    root_.UseAsBinPath();
  }

  // The package's XML written in the tree form at app.tpc.kvd.
  void WriteTreeForm(const std::string& xml) {
    ComPtr<IKVData> tree;
    ASSERT_TRUE(SUCCEEDED(Util::Data::CreateKVData(tree.Put())));
    ASSERT_TRUE(SUCCEEDED(Util::Convert::ConvertXMLToKVData(xml.data(), xml.size(), tree.Get())));
    ComPtr<IKVBuffer> bytes;
    ASSERT_TRUE(SUCCEEDED(Util::Data::CreateKVBuffer(bytes.Put())));
    ASSERT_TRUE(SUCCEEDED(tree->SaveToBuffer(bytes.Get())));
    std::ofstream(root_.PackageFile().string() + ".kvd", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->GetData()), static_cast<std::streamsize>(bytes->GetLength()));
  }

  std::string Log() { return ReadFile(root_.Path() / "Data" / "Groundwork.log"); }

  TestRoot root_;
};

TEST_F(AppPackageTest, ShippedPackageLoads) {
  ASSERT_TRUE(LoadPackage(PackagePath()));
  EXPECT_EQ(NativePath(PackageFolder()), root_.AppFolder().string() + "/");
  EXPECT_FALSE(LoadText(u"MSG_TYPE_SHARE").empty()) << "translations come from Bundle\\I18N";
  EXPECT_EQ(LoadText(u"NO_SUCH_KEY"), u"");
  EXPECT_EQ(ResourceRoot(), u"platformres:apps\\messagecenter\\");
  EXPECT_EQ(MarkupRoot(), u"platformxtml:apps\\messagecenter\\");
}

TEST_F(AppPackageTest, TreeFormAloneAndTreeFormFirst) {
  const std::string xml = ReadFile(root_.PackageFile());
  WriteTreeForm(xml);
  root_.RemovePackage();
  EXPECT_TRUE(LoadPackage(PackagePath())) << "only the tree file";

  // Both present: the tree wins, so a broken XML file beside it is never read.
  std::ofstream(root_.PackageFile()) << "<not xml";
  EXPECT_TRUE(LoadPackage(PackagePath()));
}

TEST_F(AppPackageTest, BadConfigurationsFailAndAreLogged) {
  struct Case {
    const char* name;
    std::string xml;
    bool logged;
  };
  const Case cases[] = {
      {"wrong root element", "<config><app><item name=\"messagecenter\"/></app></config>", true},
      {"malformed XML", "<tpc><app>", true},
      {"no app element", "<tpc><i18n-config><item/></i18n-config><gf-config><item/></gf-config></tpc>", false},
      {"no gf-config", "<tpc><app><item name=\"messagecenter\"/></app><i18n-config><item/></i18n-config></tpc>", false},
      {"app without a child", "<tpc><app/><i18n-config><item/></i18n-config><gf-config><item/></gf-config></tpc>",
       false},
  };
  for (const Case& c : cases) {
    const std::size_t before = Log().size();  // the log stays open: read what this case adds
    root_.WritePackage(c.xml);
    EXPECT_FALSE(LoadPackage(PackagePath())) << c.name;
    const std::string added = Log().substr(before);
    const std::string expected = "AddPlugin时装载tpc配置文错误. tpc=" + Util::Convert::Utf16ToUtf8(PackagePath());
    EXPECT_EQ(added.find(expected) != std::string::npos, c.logged) << c.name << "\n" << added;
    if (c.logged) {
      EXPECT_NE(added.find("Assert"), std::string::npos) << c.name;
    }
  }
}

TEST_F(AppPackageTest, CorruptTreeFileIsLoggedWithItsName) {
  std::ofstream(root_.PackageFile().string() + ".kvd") << "not a tree";
  EXPECT_FALSE(LoadPackage(PackagePath()));
  EXPECT_NE(Log().find(Util::Convert::Utf16ToUtf8(PackagePath()) + ".kvd"), std::string::npos) << Log();
}

TEST_F(AppPackageTest, BundleFileSystemIsRegisteredOnceAcrossLoads) {
  ASSERT_TRUE(LoadPackage(PackagePath()));
  ASSERT_TRUE(LoadPackage(PackagePath()));
  std::string native;
  ASSERT_TRUE(FS::ResolvePath(u"messagecenter:I18N\\2052.txt", &native));
  EXPECT_EQ(native, (root_.AppFolder() / "Bundle" / "I18N" / "2052.txt").string());
  EXPECT_TRUE(FS::IsFileExist(u"messagecenter:I18N\\1033.txt"));
}

TEST(AppPackageTexts, EveryLocaleHasEveryKey) {
  // A key missing from one translation would show the user an empty text there.
  // A counted text is one key whatever forms its language has ("KEY.one",
  // "KEY.other" in English, the plain "KEY" in Chinese), and every language
  // that splits a text into forms gives its "other" form.
  auto keysOf = [](const std::string& file) {
    std::set<std::string> keys, split, withOther;
    std::istringstream lines(ReadFile(std::filesystem::path(ZELVO_SOURCE_DIR) / "package" / "messagecenter" /
                                      "Bundle" / "I18N" / file));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::string key = line.substr(0, line.find('='));
      if (const std::size_t dot = key.rfind('.'); dot != std::string::npos) {
        if (key.substr(dot) == ".other") withOther.insert(key.substr(0, dot));
        key.resize(dot);
        split.insert(key);
      }
      keys.insert(key);
    }
    EXPECT_EQ(split, withOther) << file;
    return keys;
  };
  const std::set<std::string> chinese = keysOf("2052.txt"), english = keysOf("1033.txt");
  EXPECT_FALSE(chinese.empty());
  EXPECT_EQ(chinese, english);
  for (const char* file : {"2052.txt", "1033.txt"}) {
    const std::string text =
        ReadFile(std::filesystem::path(ZELVO_SOURCE_DIR) / "package" / "messagecenter" / "Bundle" / "I18N" / file);
    EXPECT_TRUE(SUCCEEDED(KVStringBundle::ParseBundleText(text.data(), text.size()))) << file;
  }
}

TEST_F(AppPackageTest, MissingPackageFails) {
  root_.RemovePackage();
  EXPECT_FALSE(LoadPackage(PackagePath()));
}

}  // namespace
