/*
 * Checks where log entries go and how a line is laid out. The log file's place is derived from one
 * environment variable and the stderr limit is read from another, so each test sets or clears what
 * it depends on before logging.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <zelvo/groundwork/KVLog.h>

#include "support/TempDir.h"

namespace {

TEST(GroundworkLog, LinesGoToTheDataFolderOfThePlatformRoot) {
  TempDir root;
  root.Write("bin/.keep", "");
  setenv("ZelvoBinPath", (root.Path() + "/bin/").c_str(), 1);
  setenv("GROUNDWORK_LOG_LEVEL", "-1", 1);  // nothing to stderr
  // The Data folder is a sibling of bin, although the variable names bin itself.
  EXPECT_EQ(KVLog::GetLogFilePath(), root.Path() + "/Data/Groundwork.log");
  KVLogW(2, u"Assert", u"file", 87, u"func", u"AddPlugin\u65f6\u88c5\u8f7d. tpc=%s", u"C:\\x\\app.tpc.kvd");
  KVLog_DoKVLogVW(4, u"Tag", nullptr, 1, nullptr, u"two\nlines");
  std::string text = TempDir::Read(root.Path() + "/Data/Groundwork.log");
  EXPECT_NE(
      text.find(
          " L2 Assert file:87 func: AddPlugin\xE6\x97\xB6\xE8\xA3\x85\xE8\xBD\xBD. tpc=C:\\x\\app.tpc.kvd\n"),
      std::string::npos)
      << text;
  // The line break is written as a backslash and an n, and the null file and function leave their
  // places empty.
  EXPECT_NE(text.find(" L4 Tag :1 : two\\nlines\n"), std::string::npos) << text;  // one entry, one line
}

TEST(GroundworkLog, NoBinPathNoFile) {
  unsetenv("ZelvoBinPath");
  EXPECT_TRUE(KVLog::GetLogFilePath().empty());
  KVLog_DoKVLogVW(5, u"Tag", u"f", 1, u"g", u"goes nowhere but stderr's filter");
}

TEST(GroundworkLog, StderrGetsLevelsUpToTheConfiguredOne) {
  unsetenv("ZelvoBinPath");
  setenv("GROUNDWORK_LOG_LEVEL", "2", 1);
  ::testing::internal::CaptureStderr();
  KVLog_DoKVLogVW(2, u"T", u"f", 1, u"g", u"shown");
  // Higher numbers are less urgent: with the limit at 2, level 3 is held back.
  KVLog_DoKVLogVW(3, u"T", u"f", 1, u"g", u"hidden");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("shown"), std::string::npos);
  EXPECT_EQ(err.find("hidden"), std::string::npos);
}

}  // namespace
