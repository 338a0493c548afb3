#include "apphost/ScenarioRunner.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/KVRunLoop.h"
#include "platform/UtilConvert.h"

namespace {

bool ParseNumber(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno || *end || v < low || v > high) return false;
  *value = v;
  return true;
}

// The text of a double-quoted word with JSON escapes; false when malformed.
bool Unquote(const std::string& word, std::u16string* text) {
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') return false;
  std::string utf8;
  for (std::size_t i = 1; i + 1 < word.size(); ++i) {
    char c = word[i];
    if (c != '\\') {
      utf8 += c;
      continue;
    }
    if (++i + 1 > word.size() - 1) return false;
    switch (word[i]) {
      case 'n': utf8 += '\n'; break;
      case 't': utf8 += '\t'; break;
      case 'r': utf8 += '\r'; break;
      case 'b': utf8 += '\b'; break;
      case 'f': utf8 += '\f'; break;
      case '"': utf8 += '"'; break;
      case '\\': utf8 += '\\'; break;
      case '/': utf8 += '/'; break;
      case 'u': {
        if (i + 4 >= word.size()) return false;
        long long code = 0;
        if (!ParseNumber("0x" + word.substr(i + 1, 4), 0, 0xFFFF, &code)) return false;
        *text += Util::Convert::Utf8ToUtf16(utf8);
        utf8.clear();
        *text += static_cast<char16_t>(code);
        i += 4;
        break;
      }
      default: return false;
    }
  }
  *text += Util::Convert::Utf8ToUtf16(utf8);
  return true;
}

std::vector<std::string> JournalWords(const std::string& line) {
  std::vector<std::string> words;
  SplitScenarioWords(line, &words);
  return words;
}

}  // namespace

bool SplitScenarioWords(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      const char c = line[i++];
      word += c;
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && quoted && i < line.size()) {
        word += line[i++];
      }
    }
    if (quoted) return false;
    words->push_back(word);
  }
  return true;
}

bool ParseFieldWord(const std::string& word, PacketField* field) {
  if (word == "null-str") {
    *field = PacketField::Str(static_cast<const WCHAR*>(nullptr));
    return true;
  }
  const std::size_t colon = word.find(':');
  if (colon == std::string::npos) return false;
  const std::string type = word.substr(0, colon);
  const std::string value = word.substr(colon + 1);
  long long number = 0;
  if (type == "str") {
    std::u16string text;
    if (!Unquote(value, &text)) return false;
    *field = PacketField::Str(text);
  } else if (type == "u32" && ParseNumber(value, 0, 0xFFFFFFFFll, &number)) {
    *field = PacketField::U32(static_cast<DWORD>(number));
  } else if (type == "i32" && ParseNumber(value, INT32_MIN, INT32_MAX, &number)) {
    *field = PacketField::I32(static_cast<LONG>(number));
  } else if (type == "u16" && ParseNumber(value, 0, 0xFFFF, &number)) {
    *field = PacketField::U16(static_cast<WORD>(number));
  } else if (type == "u8" && ParseNumber(value, 0, 0xFF, &number)) {
    *field = PacketField::U8(static_cast<BYTE>(number));
  } else if (type == "bool" && ParseNumber(value, 0, 1, &number)) {
    *field = PacketField::Bool(number != 0);
  } else {
    return false;
  }
  return true;
}

ScenarioRunner::ScenarioRunner(HostedApp& app, AppHost& host, DWORD appId, std::FILE* out)
    : app_(app), host_(host), appId_(appId), out_(out) {}

int ScenarioRunner::Run(std::istream& script) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    if (!RunLine(line)) {
      std::fprintf(out_, "line %d: %s\n", number, error_.c_str());
      return number;
    }
  }
  return 0;
}

bool ScenarioRunner::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool ScenarioRunner::RunLine(const std::string& line) {
  std::vector<std::string> words;
  if (!SplitScenarioWords(line, &words)) return Fail("unterminated quote");
  if (words.empty() || words[0][0] == '#') return true;
  std::fprintf(out_, "> %s\n", line.c_str());
  KVRunLoop& loop = KVRunLoop::Instance();
  const std::string& verb = words[0];
  long long number = 0;

  auto appIdAt = [&](std::size_t index, DWORD* id) {
    if (words.size() <= index) {
      *id = appId_;
      return true;
    }
    if (!ParseNumber(words[index], 0, 0xFFFFFFFFll, &number)) return false;
    *id = static_cast<DWORD>(number);
    return true;
  };

  if (verb == "startup" || verb == "startup-null") {
    DWORD id = 0;
    if (!appIdAt(1, &id)) return Fail("startup takes an app id");
    const bool started = app_.Startup(verb == "startup" ? &host_ : nullptr, id);
    std::fprintf(out_, "startup: %s\n", started ? "true" : "false");
  } else if (verb == "run" || verb == "run-null") {
    DWORD id = 0;
    if (!appIdAt(1, &id)) return Fail("run takes an app id");
    if (verb == "run") {
      std::u16string text;
      if (words.size() != 3 || !Unquote(words[2], &text)) return Fail("run takes an app id and a quoted launch text");
      app_.Run(id, text);
    } else {
      app_.RunWithNull(id);
    }
  } else if (verb == "exit") {
    app_.Exit();
  } else if (verb == "cleanup") {
    app_.Cleanup();
  } else if (verb == "answer") {
    if (!Answer(words)) return false;
  } else if (verb == "event") {
    if (words.size() < 2) return Fail("event takes a name and fields");
    std::vector<PacketField> fields;
    for (std::size_t i = 2; i < words.size(); ++i) {
      PacketField field;
      if (!ParseFieldWord(words[i], &field)) return Fail("not a field: " + words[i]);
      fields.push_back(field);
    }
    host_.SendEvent(Util::Convert::Utf8ToUtf16(words[1]), fields);
  } else if (verb == "advance") {
    if (words.size() != 2 || !ParseNumber(words[1], 0, INT32_MAX, &number)) return Fail("advance takes milliseconds");
    loop.AdvanceClock(number);
  } else if (verb == "journal") {
    const auto& lines = host_.Journal().Lines();
    for (; journalShown_ < lines.size(); ++journalShown_) std::fprintf(out_, "  %s\n", lines[journalShown_].c_str());
  } else if (verb == "expect") {
    if (!Expect(words)) return false;
  } else {
    return Fail("unknown command: " + verb);
  }
  loop.RunPending();
  host_.RunPending();
  return true;
}

bool ScenarioRunner::Answer(const std::vector<std::string>& words) {
  if (words.size() < 3) return Fail("answer takes an API and none, empty, world or fields");
  const std::u16string api = Util::Convert::Utf8ToUtf16(words[1]);
  if (words[2] == "none") {
    host_.SetAnswer(api, HostAnswer::None());
  } else if (words[2] == "empty") {
    host_.SetAnswer(api, HostAnswer::Empty());
  } else if (words[2] == "world") {
    host_.ClearResponder(api);
  } else {
    std::vector<PacketField> fields;
    for (std::size_t i = 2; i < words.size(); ++i) {
      PacketField field;
      if (!ParseFieldWord(words[i], &field)) return Fail("not a field: " + words[i]);
      fields.push_back(field);
    }
    host_.SetAnswer(api, HostAnswer::With(fields));
  }
  return true;
}

bool ScenarioRunner::Expect(const std::vector<std::string>& words) {
  if (words.size() < 3 || (words[1] != "call" && words[1] != "no-call")) {
    return Fail("expect takes call API [FIELD...] or no-call API");
  }
  const bool wanted = words[1] == "call";
  for (const std::string& line : host_.Journal().Lines()) {
    const std::vector<std::string> got = JournalWords(line);
    // STYLE API caller=N FIELD...
    if (got.size() < 3 || got[1] != words[2]) continue;
    bool matches = true;
    for (std::size_t i = 3; matches && i < words.size(); ++i) matches = i < got.size() && got[i] == words[i];
    if (!matches) continue;
    if (wanted) return true;
    return Fail("expected no call of " + words[2] + ", found: " + line);
  }
  if (!wanted) return true;
  std::string wantedText;
  for (std::size_t i = 2; i < words.size(); ++i) wantedText += (i > 2 ? " " : "") + words[i];
  return Fail("expected a call " + wantedText + ", found none");
}
