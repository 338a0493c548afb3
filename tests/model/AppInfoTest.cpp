// The publish date answer read as a number: the forms the platform writes,
// and every other text giving 0 (including characters past ASCII anywhere);
// files looked at once a turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <zelvo/groundwork/KVRunLoop.h>

#include "model/AppInfo.h"
#include "model/FileLooks.h"
#include "support/TempDir.h"

namespace {

TEST(AppInfoTest, OnlineDateAnswers) {
  struct Case {
    const char* what;
    std::u16string answer;
    DWORD seconds;
  };
  const Case cases[] = {
      {"decimal", u"1700000000", 1700000000u},
      {"white space around and a plus", u" \t+42\r\n", 42u},
      {"hexadecimal", u"0x1F", 31u},
      {"hexadecimal, capital X and digits", u"0XfF", 255u},
      {"the largest 32-bit value", u"4294967295", 0xFFFFFFFFu},
      {"past 32 bits", u"4294967296", 0u},
      {"empty", u"", 0u},
      {"only white space", u"   ", 0u},
      {"a prefix without digits", u"0x", 0u},
      {"two signs", u"++1", 0u},
      {"a minus", u"-1", 0u},
      {"trailing letters", u"12ab", 0u},
      {"a space inside", u"1 2", 0u},
      {"a full-width digit", u"１２", 0u},
      {"a Chinese character after the digits", u"12日", 0u},
      {"an ideographic space before the digits", u"\u300012", 0u},
      {"a lone surrogate after the digits", std::u16string(u"12") + char16_t(0xD800), 0u},
      {"a NUL after the digits", std::u16string(u"12\0", 3), 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(AppInfo::ParseOnlineDate(c.answer), c.seconds) << c.what;
}

// What a turn saw of a file holds to its end; the next turn looks again.
TEST(AppInfoTest, FilesAreLookedAtOnceATurn) {
  TempDir folder;
  const std::filesystem::path file = std::filesystem::path(folder.Path()) / "icon.png";
  const std::u16string path = folder.FsPath("icon.png").Str();
  KVRunLoop::Instance().RunOnce(0);
  EXPECT_FALSE(FileThereThisTurn(path));
  std::ofstream(file) << "png";
  EXPECT_FALSE(FileThereThisTurn(path)) << "added during the turn";
  KVRunLoop::Instance().RunOnce(0);
  EXPECT_TRUE(FileThereThisTurn(path));
  std::filesystem::remove(file);
  EXPECT_TRUE(FileThereThisTurn(path)) << "removed during the turn";
  KVRunLoop::Instance().RunOnce(0);
  EXPECT_FALSE(FileThereThisTurn(path));
}

}  // namespace
