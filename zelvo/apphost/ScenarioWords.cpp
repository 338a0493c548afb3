/*
 * Turns the text of a scenario line into typed values. A line is first cut into words, with quotes
 * and escapes left as written. A word can then be read as a packet field, which hands numbers to
 * the range-checked parser and quoted texts to the unescaper. The functions share no state and
 * report failure through their bool result.
 */
#include "apphost/ScenarioWords.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include <zelvo/groundwork/UtilConvert.h>

bool ParseNumber(const std::string& text, long long low, long long high, long long* value) {
  // strtoll reads an empty text as 0 and stops at its end, so without this test "" would pass as a
  // number.
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // strtoll leaves errno alone on success, hence the reset above. A character left over, as in
  // "12x", fails the whole text, and *value is then untouched.
  if (errno || *end || v < low || v > high) return false;
  *value = v;
  return true;
}

// Appends to *text without clearing it, and a failure midway can leave part of the text there;
// ParseFieldWord passes a fresh string.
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
        // The four digits make one UTF-16 unit. The UTF-8 gathered before it is converted first to
        // keep the order; a character beyond 0xFFFF takes two escapes, whose surrogates land side
        // by side.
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
        // Takes the escaped character along with its backslash, so the quote in \" does not end
        // the quoted part.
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
  // The first colon ends the type, so str:"a:b" keeps its second colon in the value.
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
    // Also reached by a known type with a number out of range: u8:256 fails its own test and then
    // the rest of the chain.
    return false;
  }
  return true;
}

bool ParseHexBytes(const std::string& text, std::vector<BYTE>* bytes) {
  if (text.size() % 2 != 0) return false;
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    // Checked before stoi, which would throw on "zz" and accept a sign, as in "+f".
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
      return false;
    }
    bytes->push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return true;
}
