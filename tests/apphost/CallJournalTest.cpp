// How the host's journal shows the fields of a call.
#include <gtest/gtest.h>

#include <zelvo/groundwork/UtilConvert.h>

#include <algorithm>

#include <zelvo/groundwork/UrlBase.h>

#include <zelvo/host/PacketLayout.h>

#include "apphost/CallJournal.h"

namespace {

using F = PacketField;

// Hands the raw bytes over with their length, as DecodeFields takes them.
std::string Decode(const std::u16string& api, const std::vector<BYTE>& bytes) {
  return CallJournal::DecodeFields(api, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The call's name selects the argument types, so the same bytes can read differently. A U32 of 7
// shows as u32 under a call with known types, but as hex:07000000 under TestApi.
TEST(CallJournal, DecodesByTheCallsArgumentTypes) {
  struct Case {
    const char16_t* api;
    std::vector<BYTE> bytes;
    std::string expected;
  };
  // Starts as a well-formed packet of two numbers; only its first byte is then changed.
  std::vector<BYTE> truncated = packet_layout::Encode({F::U32(1), F::U32(2)});
  truncated[0] = 200;  // claims more than the buffer holds
  // Covers signed numbers, escapes for quotes, backslash, newline and control characters, text
  // shown as UTF-8, and a null string, which is kept apart from an empty one. A packet with too
  // few fields falls back to hex, a broken one reads "malformed", and no bytes give an empty
  // string.
  const std::vector<Case> cases = {
      {u"SetWidgetLayoutRect", packet_layout::Encode({F::U32(1), F::I32(-3), F::I32(0), F::I32(4), F::I32(5)}),
       "u32:1 i32:-3 i32:0 i32:4 i32:5"},
      {u"ButtonReport", packet_layout::Encode({F::Str(u"say \"hi\"\\\n\x01")}),
       "str:\"say \\\"hi\\\"\\\\\\n\\u0001\""},
      {u"ButtonReport", packet_layout::Encode({F::Str(u"中文")}), "str:\"\xE4\xB8\xAD\xE6\x96\x87\""},
      {u"RunApp", packet_layout::Encode({F::U32(9), F::Str(static_cast<const WCHAR*>(nullptr))}), "u32:9 null-str"},
      {u"APPClickReport", packet_layout::Encode({F::U32(1), F::U16(2), F::U16(3), F::U32(4), F::U8(5), F::U8(6)}),
       "u32:1 u16:2 u16:3 u32:4 u8:5 u8:6"},
      {u"TestApi", packet_layout::Encode({F::U32(7), F::U8(1)}), "hex:07000000 hex:01"},
      {u"InstallApp", packet_layout::Encode({F::U32(7)}), "hex:07000000"},  // one field short: not decoded
      {u"InstallApp", truncated, "malformed"},
      {u"GetZelvoDesktopPage", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.api, c.bytes), c.expected);
}

TEST(CallJournal, SignInKeyIsNeverWritten) {
  struct Case {
    const char* url;
    const char* shown;
  };
  // Only a query parameter named exactly KEY is hidden, so MONKEY and a KEY= in the path stay. The
  // value ends at the next & or #, and each repeat is replaced.
  const Case cases[] = {
      {"http://h/p?UIN=5&KEY=a1b2&LANG=2052", "http://h/p?UIN=5&KEY=<redacted>&LANG=2052"},
      {"http://h/p?KEY=a1b2", "http://h/p?KEY=<redacted>"},
      {"http://h/p?KEY=a1b2#top", "http://h/p?KEY=<redacted>#top"},
      {"http://h/p?MONKEY=1&KEY=ff&KEY=ee", "http://h/p?MONKEY=1&KEY=<redacted>&KEY=<redacted>"},
      {"http://h/KEY=in-the-path", "http://h/KEY=in-the-path"},
      {"http://h/p", "http://h/p"},
  };
  for (const Case& c : cases) EXPECT_EQ(Util::UrlBase::RedactSignInKey(c.url), c.shown) << c.url;
}

TEST(CallJournal, ABoundedJournalKeepsTheNewestLinesAndEchoesEveryOne) {
  std::FILE* echo = std::tmpfile();
  CallJournal journal;
  journal.EchoTo(echo);
  journal.KeepAtMost(10);
  for (int i = 0; i < 25; ++i) journal.Add("post Call caller=1 u32:" + std::to_string(i));
  // An upper limit and not an exact count: a trim may leave fewer than 10 lines, as long as the
  // newest is among them.
  ASSERT_LE(journal.Lines().size(), 10u);
  EXPECT_EQ(journal.Lines().back(), "post Call caller=1 u32:24");
  // The stream was just written to, so it has to be repositioned before it is read.
  std::rewind(echo);
  int echoed = 0;
  // The longest line has 25 characters, so each fgets call takes one whole line and the loop
  // counts lines.
  for (char line[64]; std::fgets(line, sizeof line, echo);) ++echoed;
  EXPECT_EQ(echoed, 25);
  std::fclose(echo);

  // A journal without a KeepAtMost call keeps all 25 lines.
  CallJournal unbounded;
  for (int i = 0; i < 25; ++i) unbounded.Add("line");
  EXPECT_EQ(unbounded.Lines().size(), 25u) << "tests and scenarios see every line";
}

// Call lines keep their fields undecoded (and, added by their parts, their
// heads unmade) until the lines are read; read at any point, bounded or not,
// they are the lines decoded at once would have been.
TEST(CallJournal, CallLinesReadAtAnyPointAreTheLinesDecodedAtOnce) {
  struct Case {
    const char* name;
    std::size_t keepAtMost;
    std::vector<int> readAfter;  // lines added before each read
  };
  const Case cases[] = {
      {"unbounded, read at the end", 0, {}},
      {"unbounded, read as it goes", 0, {1, 2, 7, 30}},
      {"bounded, read at the end", 10, {}},
      {"bounded, read before and after trims", 10, {3, 11, 12, 19, 26}},
      {"bounded to one", 1, {2, 5}},
      {"bounded so that a trim keeps some unknown calls and drops others", 12, {}},
  };
  // Each case replays the same 40 lines into a new journal, beside a list of the texts expected
  // from decoding at once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallJournal journal;
    journal.KeepAtMost(c.keepAtMost);
    std::vector<std::string> expected;
    auto read = [&] {
      // A bounded journal may hold any number of lines up to its limit, so its own size decides
      // how long a tail of expected to compare. The min keeps that tail inside the list.
      const std::size_t kept = c.keepAtMost ? std::min(journal.Lines().size(), expected.size()) : expected.size();
      if (c.keepAtMost) {
        EXPECT_LE(journal.Lines().size(), c.keepAtMost);
      }
      EXPECT_EQ(journal.Lines(), std::vector<std::string>(expected.end() - static_cast<std::ptrdiff_t>(kept), expected.end()));
    };
    for (int i = 0; i < 40; ++i) {
      // Every third line is plain text, so call lines and ready-made ones are mixed and a trim has
      // to handle both.
      if (i % 3 == 2) {
        const std::string line = "platform FriendDetails friend=" + std::to_string(i);
        journal.Add(line);
        expected.push_back(line);
      } else {
        // Each unknown call by a name of its own, so that a line cannot show another's.
        const std::string name = i % 2 ? "QueryAppInfo" : "UnknownCall" + std::to_string(i);
        const std::u16string api = Util::Convert::Utf8ToUtf16(name);
        // The bytes die at the end of this turn while the line may be read much later, so the
        // journal needs its own copy. The quote in the text makes escaping part of the comparison.
        const std::vector<BYTE> bytes = packet_layout::Encode({F::U32(static_cast<DWORD>(i)), F::Str(u"na\"me")});
        // Must match the head that AddCall makes from "wait", the name and 7, since both kinds of
        // line are compared with this text.
        const std::string head = "wait " + name + " caller=7";
        // Some lines by their parts, their head made when read too.
        if (i % 4 == 0) {
          journal.AddCall("wait", api, 7, bytes.data(), static_cast<DWORD>(bytes.size()));
        } else {
          journal.AddDecoded(head, api, bytes.data(), static_cast<DWORD>(bytes.size()));
        }
        expected.push_back(head + " " + Decode(api, bytes));
      }
      // i + 1 is the number of lines added so far. With 11 in readAfter, a journal bounded to 10
      // is read just after its limit is first passed.
      if (std::count(c.readAfter.begin(), c.readAfter.end(), i + 1)) read();
    }
    // Runs in each case, so where readAfter has entries, lines already read once are read again
    // and must not have changed.
    read();
    // Clear has to drop lines that were already read as well as their undecoded fields.
    journal.Clear();
    EXPECT_TRUE(journal.Lines().empty());
  }
}

}  // namespace
