// The scenario runner's words and fields, and how it stops.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "apphost/ScenarioRunner.h"

namespace {

TEST(ScenarioWords, SplitsAtBlanksKeepingQuotedWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    bool ok;
  };
  const Case cases[] = {
      {"run 1001 \"mode=app&msgType=2\"", {"run", "1001", "\"mode=app&msgType=2\""}, true},
      {"  answer   X  str:\"a b\"  ", {"answer", "X", "str:\"a b\""}, true},
      {"event E str:\"say \\\"hi\\\"\"", {"event", "E", "str:\"say \\\"hi\\\"\""}, true},
      {"run 1 \"open", {}, false},
      {"", {}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(SplitScenarioWords(c.line, &words), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(words, c.words) << c.line;
    }
  }
}

TEST(ScenarioWords, FieldWords) {
  struct Case {
    const char* word;
    bool ok;
    PacketField::Type type;
    DWORD number;
    std::u16string text;
  };
  const Case cases[] = {
      {"u32:7", true, PacketField::Type::U32, 7, u""},
      {"u32:0x10", true, PacketField::Type::U32, 16, u""},
      {"i32:-3", true, PacketField::Type::I32, static_cast<DWORD>(-3), u""},
      {"bool:1", true, PacketField::Type::Bool, 1, u""},
      {"u8:255", true, PacketField::Type::U8, 255, u""},
      {"str:\"a\\nb\\u4e2d\"", true, PacketField::Type::Str, 0, u"a\nb中"},
      {"null-str", true, PacketField::Type::NullStr, 0, u""},
      {"u32:4294967296", false, {}, 0, u""},
      {"u8:256", false, {}, 0, u""},
      {"bool:2", false, {}, 0, u""},
      {"u32:12x", false, {}, 0, u""},
      {"str:nope", false, {}, 0, u""},
      {"float:1", false, {}, 0, u""},
  };
  for (const Case& c : cases) {
    PacketField field;
    ASSERT_EQ(ParseFieldWord(c.word, &field), c.ok) << c.word;
    if (!c.ok) continue;
    EXPECT_EQ(field.type, c.type) << c.word;
    EXPECT_EQ(field.number, c.number) << c.word;
    EXPECT_EQ(field.text, c.text) << c.word;
  }
}

TEST(ScenarioRunner, StopsAtTheFirstFailedExpectation) {
  HostedApp app;  // not loaded: the app's entry points do nothing
  AppHost host;
  std::FILE* out = std::tmpfile();
  ScenarioRunner runner(app, host, 5, out);
  std::istringstream script(
      "# nothing happens before this\n"
      "expect no-call InstallApp\n"
      "expect call InstallApp u32:1\n"
      "expect no-call Never\n");
  EXPECT_EQ(runner.Run(script), 3);
  EXPECT_NE(runner.Error().find("expected a call InstallApp u32:1"), std::string::npos) << runner.Error();

  std::istringstream bad("frobnicate\n");
  EXPECT_EQ(runner.Run(bad), 1);
  EXPECT_NE(runner.Error().find("unknown command"), std::string::npos);
  std::fclose(out);
}

TEST(ScenarioRunner, MalformedLinesFailWithTheCommandsForms) {
  HostedApp app;
  AppHost host;
  std::FILE* out = std::tmpfile();
  ScenarioRunner runner(app, host, 5, out);
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"advance soon", "usage: advance MS"},
      {"run 1001", "usage: run APP \"TEXT\""},
      {"exit now", "usage: exit"},
      {"result 3 1", "usage: result KIND ID FIELD..."},
      {"result 1 1 u32:x", "not a field: u32:x"},
      {"close", "usage: close WINDOW"},
      {"close NoSuchWindow", "no window named NoSuchWindow"},
      {"expect nothing", "usage: expect call API [FIELD...] | expect no-call API"},
      {"frobnicate", "unknown command: frobnicate (commands: startup startup-null run"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(runner.RunLine(c.line)) << c.line;
    EXPECT_NE(runner.Error().find(c.error), std::string::npos) << c.line << ": " << runner.Error();
  }
  std::fclose(out);
}

// The docs' tables of commands are the runner's own table, as
// `zelvo-host --scenario-commands` prints it.
TEST(ScenarioRunner, DocsListEveryCommand) {
  std::ifstream file(std::string(ZELVO_SOURCE_DIR) + "/docs/apphost/scenarios.md");
  std::stringstream docs;
  docs << file.rdbuf();
  const std::string begin = "<!-- commands: begin -->\n", end = "<!-- commands: end -->";
  const std::size_t from = docs.str().find(begin), to = docs.str().find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(docs.str().substr(from + begin.size(), to - from - begin.size()), ScenarioRunner::VerbTables())
      << "regenerate the tables with zelvo-host --scenario-commands";
}

}  // namespace
