// The scenario runner's words and fields, and how it stops.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "apphost/ScenarioRunner.h"

namespace {

// Tests scenario scripts from the bottom up: splitting a line into words, reading a word as a
// typed field, then running lines against an AppHost. The runner tests use a HostedApp that is
// never loaded, so results come from the runner and host alone. A runner keeps its host's
// configured answers between lines, while Error tells of the latest failure. The last test holds
// the documentation to the table the runner itself prints.
TEST(ScenarioWords, SplitsAtBlanksKeepingQuotedWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    bool ok;
  };
  // Quotes and backslashes stay in the words, since decoding them is left to ParseFieldWord. An
  // unclosed quote fails the line, but an empty line is valid and has no words.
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
    // The word list is compared only after success; its content after a failure is not part of the
    // contract.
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
  // The numeric limits are tried from both sides: 255 fits u8 and 256 doesn't, and 4294967296 is
  // one past the largest u32. A negative i32 is kept as its unsigned bit pattern, so -3 is stored
  // as 4294967293. Trailing characters, as in 12x, spoil the whole word.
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
    // A rejected word leaves no field worth comparing.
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

  // The same runner takes a second script: the line count starts again at 1 and the error is
  // replaced.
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
  // Errors are matched as substrings, so a usage text may go on after the part given here. Among
  // the raw cases, 0c00000 has seven digits and can't be split into whole bytes, while 0g has the
  // right length but a wrong digit.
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
      {"answer QueryAppInfo raw 0c00000", "raw takes one word of hexadecimal digits"},
      {"answer QueryAppInfo raw 0g", "raw takes one word of hexadecimal digits"},
      {"answer QueryAppInfo name none extra", "usage: answer API FIELD..."},
      {"answer QueryAppInfo world now", "usage: answer API FIELD..."},
      {"push 32 1 0 0 0 0", "usage: push KIND"},
      {"push dynamic+mail 1 0 0 0 0", "usage: push KIND"},
      {"push dynamic 1 0 0 0", "usage: push KIND"},
      {"store clear", "usage: store KIND"},
      {"store clear system now", "usage: store KIND"},
      {"expect rect Nowhere 1 2 3 4", "no element named Nowhere"},
      {"expect cursor Nowhere hand", "no element named Nowhere"},
      {"expect absent", "usage: expect call"},
      {"expect nothing", "usage: expect call API [FIELD...] | expect no-call API"},
      {"frobnicate", "unknown command: frobnicate (commands: startup startup-null run"},
  };
  // One runner takes all the lines, so a failed line must not keep the next from being parsed and
  // reported afresh.
  for (const auto& c : cases) {
    EXPECT_FALSE(runner.RunLine(c.line)) << c.line;
    EXPECT_NE(runner.Error().find(c.error), std::string::npos) << c.line << ": " << runner.Error();
  }
  std::fclose(out);
}

// What the app is answered: per QueryAppInfo key with the others left to the
// default responder, and raw bytes handed over exactly as written.
TEST(ScenarioRunner, AnswersPerKeyAndRawBytesAsWritten) {
  HostedApp app;
  AppHost host;
  // Stands behind the scripted answers: a reply of "world" shows that no scripted answer applied.
  host.SetDefaultResponder([](const HostCallInfo&) { return HostAnswer::With({PacketField::Str(u"world")}); });
  std::FILE* out = std::tmpfile();
  ScenarioRunner runner(app, host, 5, out);
  // The answer's buffer to a QueryAppInfo of `key`.
  auto ask = [&](const char16_t* key) {
    IHostCall* call = host.CreateCall(5, u"QueryAppInfo");
    const std::vector<BYTE> request = packet_layout::Encode({PacketField::U32(2001), PacketField::Str(key)});
    // The buffer has to be reserved to the request's size before the copy writes through
    // GetBuffer.
    call->Reserve(static_cast<DWORD>(request.size()));
    std::copy(request.begin(), request.end(), call->GetBuffer());
    IHostPacket* packet = call->Invoke(0);
    call->Release();
    std::vector<BYTE> bytes;
    // Copied out before the packet is released, because its buffer belongs to it. No packet gives
    // an empty vector.
    if (packet) bytes.assign(packet->GetBuffer(), packet->GetBuffer() + packet->GetBufferSize());
    if (packet) packet->Release();
    return bytes;
  };
  const std::vector<BYTE> world = packet_layout::Encode({PacketField::Str(u"world")});
  // The rows build on each other, so their order matters. The name set in row 1 is still answered
  // in row 3, and giving name back to the world in row 5 leaves the raw desc in place for row 6.
  // An answer without a key then overrides the one for desc, and the final "world" removes that
  // too.
  const struct {
    const char* line;
    const char16_t* key;
    std::vector<BYTE> answer;
  } cases[] = {
      {"answer QueryAppInfo name str:\"Renamed\"", u"name", packet_layout::Encode({PacketField::Str(u"Renamed")})},
      {"answer QueryAppInfo desc raw 40000000ff", u"desc", {0x40, 0, 0, 0, 0xff}},  // its length word lies
      {"answer QueryAppInfo desc raw 40000000ff", u"name", packet_layout::Encode({PacketField::Str(u"Renamed")})},
      {"answer QueryAppInfo desc raw 40000000ff", u"version", world},
      {"answer QueryAppInfo name world", u"name", world},
      {"answer QueryAppInfo name world", u"desc", {0x40, 0, 0, 0, 0xff}},
      {"answer QueryAppInfo str:\"all\"", u"desc", packet_layout::Encode({PacketField::Str(u"all")})},
      {"answer QueryAppInfo world", u"desc", world},
  };
  for (const auto& c : cases) {
    // Stops the test on failure, since later rows depend on the answer set here.
    ASSERT_TRUE(runner.RunLine(c.line)) << c.line << ": " << runner.Error();
    EXPECT_EQ(ask(c.key), c.answer) << c.line;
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
  // The begin marker includes its newline, so the slice starts at the tables' first character and
  // must equal VerbTables byte for byte.
  EXPECT_EQ(docs.str().substr(from + begin.size(), to - from - begin.size()), ScenarioRunner::VerbTables())
      << "regenerate the tables with zelvo-host --scenario-commands";
}

}  // namespace
