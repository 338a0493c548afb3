/*
 * Reduces the untrusted fields of a notice to bounded plain text and fills the record the server
 * keeps. Text is cut as bytes first, then converted to UTF-16, where length limits, markup,
 * character references and control characters are handled, and goes back to UTF-8 at the end. That
 * order matters: cutting first bounds the later work, and control characters are filtered after
 * references are decoded, so that an encoded one is caught too. The functions share no state.
 */
#include "NoticeRecord.h"

#include <zelvo/groundwork/UtilConvert.h>

namespace DeskNotices {

namespace {

// Cuts the bytes to at most `bytes` without splitting a character, so that the
// repair of invalid UTF-8 below sees only what the program really sent.
std::string_view CutBytes(std::string_view text, std::size_t bytes) {
  // text[end] is the first byte dropped. While it is a continuation byte the cut lies inside a
  // character and moves back: "aé" is three bytes, and cut at 2 it becomes "a".
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The limit counts UTF-16 units, so a character beyond U+FFFF takes two. A UTF-8 character has at
// most 4 bytes, so limit * 4 bytes of valid text still hold enough to fill the limit; the exact
// cut follows after conversion.
std::u16string Wide(std::string_view text, std::size_t limit) {
  std::u16string wide = Util::Convert::Utf8ToUtf16(CutBytes(text, limit * 4));
  if (wide.size() > limit) {
    std::size_t end = limit;
    // A high surrogate in last place has lost its partner to the cut and goes as well, so the
    // result can be one unit shorter than the limit.
    if (end > 0 && wide[end - 1] >= 0xD800 && wide[end - 1] <= 0xDBFF) --end;  // keep pairs whole
    wide.resize(end);
  }
  return wide;
}

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// Line breaks and tabs become spaces, other control characters go, runs of
// spaces shrink to one.
std::u16string OneLine(const std::u16string& text) {
  std::u16string line;
  for (char16_t c : text) {
    if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    if (IsControl(c)) continue;
    // Also drops spaces at the start, because the line is still empty then.
    if (c == u' ' && (line.empty() || line.back() == u' ')) continue;
    line.push_back(c);
  }
  while (!line.empty() && line.back() == u' ') line.pop_back();
  return line;
}

// Folds ASCII letters of the text only; the prefix must be given in lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The value of attribute `name` inside a tag's text (quoted with ' or ").
std::u16string Attribute(std::u16string_view tag, std::u16string_view name) {
  // A hit that is not followed by an equals sign and a quote is skipped and the search goes on
  // behind it. A value without its closing quote gives an empty string.
  for (std::size_t at = 0; (at = tag.find(name, at)) != std::u16string_view::npos; at += name.size()) {
    std::size_t i = at + name.size();
    while (i < tag.size() && tag[i] == u' ') ++i;
    if (i >= tag.size() || tag[i] != u'=') continue;
    ++i;
    while (i < tag.size() && tag[i] == u' ') ++i;
    if (i >= tag.size() || (tag[i] != u'"' && tag[i] != u'\'')) continue;
    const char16_t quote = tag[i];
    const std::size_t end = tag.find(quote, i + 1);
    if (end == std::u16string_view::npos) return {};
    return std::u16string(tag.substr(i + 1, end - i - 1));
  }
  return {};
}

// Character references: the five named ones and numeric ones; anything else
// stays as written.
std::u16string DecodeReferences(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out.push_back(text[i]);
      continue;
    }
    const std::size_t semi = text.find(u';', i);
    // A semicolon more than 10 units away does not belong to this '&'. The longest valid plain
    // form, "&#x10FFFF;", has it at distance 9.
    if (semi == std::u16string_view::npos || semi - i > 10) {
      out.push_back(u'&');
      continue;
    }
    const std::u16string_view name = text.substr(i + 1, semi - i - 1);
    static constexpr std::pair<std::u16string_view, char16_t> kNamed[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
    bool done = false;
    for (const auto& [n, c] : kNamed) {
      if (name == n) {
        out.push_back(c);
        done = true;
      }
    }
    if (!done && name.size() > 1 && name[0] == u'#') {
      const bool hex = name[1] == u'x' || name[1] == u'X';
      std::uint32_t code = 0;
      bool ok = name.size() > (hex ? 2u : 1u);
      for (std::size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
        const char16_t c = name[k];
        int digit = c >= u'0' && c <= u'9' ? c - u'0'
                    : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                    : -1;
        if (digit < 0) ok = false;
        else code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        // Stops the digits as soon as the value leaves Unicode's range, which also keeps `code`
        // from overflowing however many digits follow.
        if (code > 0x10FFFF) ok = false;
      }
      if (ok && code != 0 && !(code >= 0xD800 && code <= 0xDFFF)) {
        if (code >= 0x10000) {
          // Split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD800 + 0x3D
          // and 0xDC00 + 0x200, so D83D DE00.
          code -= 0x10000;
          out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
          out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
          out.push_back(static_cast<char16_t>(code));
        }
        done = true;
      }
    }
    if (!done) {
      out.push_back(u'&');
      continue;
    }
    // Continues behind the semicolon, so decoded text is not decoded again: "&amp;lt;" becomes
    // "&lt;" and stays so.
    i = semi;
  }
  return out;
}

// Tags of the markup subset go; the text between them has its references
// decoded, run by run, so that "&lt;b&gt;" shows as text and never becomes a tag.
std::u16string PlainBodyWide(std::u16string_view body) {
  std::u16string out, run, href;
  // Called before a tag takes effect, so a reference cannot be pieced together across a tag and a
  // link's target lands after its label.
  auto flush = [&] {
    out += DecodeReferences(run);
    run.clear();
  };
  for (std::size_t i = 0; i < body.size(); ++i) {
    const std::size_t close = body[i] == u'<' ? body.find(u'>', i) : std::u16string_view::npos;
    if (close == std::u16string_view::npos) {
      run.push_back(body[i]);
      continue;
    }
    const std::u16string_view tag = body.substr(i + 1, close - i - 1);
    // The name must end at a space, a slash or the tag's end, so "br" does not pass for "b" nor
    // "img" for "i".
    auto is = [&](std::u16string_view name) {
      return StartsWithNoCase(tag, name) &&
             (tag.size() == name.size() || tag[name.size()] == u' ' || tag[name.size()] == u'/');
    };
    if (is(u"b") || is(u"/b") || is(u"i") || is(u"/i") || is(u"u") || is(u"/u")) {
      flush();  // style only
    } else if (is(u"a")) {
      flush();
      href = DecodeReferences(Attribute(tag, u"href"));
    } else if (is(u"/a")) {
      flush();
      if (StartsWithNoCase(href, u"https://") || StartsWithNoCase(href, u"http://")) out += u" <" + href + u">";
      // Cleared so that a stray second closing tag does not repeat the target. A link that is
      // never closed shows its label alone.
      href.clear();
    } else if (is(u"img")) {
      flush();
      const std::u16string alt = DecodeReferences(Attribute(tag, u"alt"));
      if (!alt.empty()) out += u"[" + alt + u"]";
    } else {
      // Only the '<' is taken as text and the scan resumes right behind it. In "a < b <i>c</i>"
      // the first '<' pairs with the '>' of the <i> tag and is no known tag, yet <i> itself is
      // still recognised.
      run.push_back(body[i]);  // not markup of ours: the text as written
      continue;
    }
    i = close;
  }
  flush();
  return out;
}

}  // namespace

std::string BoundedText(std::string_view text, std::size_t limit) {
  return Util::Convert::Utf16ToUtf8(Wide(text, limit));
}

std::string PlainBodyText(std::string_view body) {
  std::u16string plain;
  for (char16_t c : PlainBodyWide(Wide(body, kBodyLimit))) {
    // Dropping the carriage return turns "\r\n" into a single line break.
    if (c == u'\r') continue;
    if (c == u'\t') c = u' ';
    if (c != u'\n' && IsControl(c)) continue;
    plain.push_back(c);
  }
  return Util::Convert::Utf16ToUtf8(plain);
}

std::optional<std::string> DesktopEntryName(std::string_view hint) {
  std::string name = BoundedText(hint, 255);
  constexpr std::string_view kSuffix = ".desktop";
  // The strict comparison leaves a bare ".desktop" whole instead of making it empty.
  if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) name.resize(name.size() - kSuffix.size());
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  for (unsigned char c : name)
    if (c < 0x20) return std::nullopt;
  return name;
}

NoticeRecord MakeNoticeRecord(const NoticeRequest& request) {
  NoticeRecord record;
  const std::u16string appName = OneLine(Wide(request.appName, 128));
  std::optional<std::string> entry = DesktopEntryName(request.desktopEntry);
  record.appName = appName.empty() ? (entry ? *entry : std::string("Desktop program"))
                                   : Util::Convert::Utf16ToUtf8(appName);
  // The prefixes keep the two kinds of key apart, so a program that merely calls itself "Mail"
  // does not share a key with the desktop entry Mail. Programs that send neither a name nor an
  // entry all share the key "app-name:".
  record.appKey = entry ? "desktop-entry:" + *entry : "app-name:" + Util::Convert::Utf16ToUtf8(appName);

  record.summary = Util::Convert::Utf16ToUtf8(OneLine(Wide(request.summary, kSummaryLimit)));
  record.body = PlainBodyText(request.body);
  // The body keeps its line breaks in the record, but the store's text is one line: summary "Mail"
  // and body "a\nb" give "Mail: a b".
  const std::string bodyLine = Util::Convert::Utf16ToUtf8(OneLine(Util::Convert::Utf8ToUtf16(record.body)));
  if (record.summary.empty())
    record.text = bodyLine;
  else if (bodyLine.empty())
    record.text = record.summary;
  else
    record.text = record.summary + ": " + bodyLine;

  // Pairs of key and label; a lone key at the end has no label and is dropped.
  for (std::size_t i = 0; i + 1 < request.actions.size() && record.actions.size() < kActionLimit; i += 2) {
    NoticeAction action{BoundedText(request.actions[i], 64), Util::Convert::Utf16ToUtf8(OneLine(Wide(request.actions[i + 1], 64)))};
    // A pair without a key is skipped and does not count towards kActionLimit.
    if (action.key.empty()) continue;
    if (action.key == "default") record.hasDefault = true;
    record.actions.push_back(std::move(action));
  }

  // An absent urgency or one above 2 leaves the record at Normal; the check also keeps the cast
  // within the enum's values.
  if (request.urgency && *request.urgency <= 2) record.urgency = static_cast<Urgency>(*request.urgency);
  // Copied as sent. The display time below is settled by urgency first: a critical notice stays
  // until closed even with a timeout of 3000, a timeout of 0 does the same for the others, and a
  // negative one means the default of 5000 ms.
  record.resident = request.resident;
  if (record.urgency == Urgency::Critical || request.expireTimeout == 0)
    record.showMs = std::nullopt;
  else if (request.expireTimeout < 0)
    record.showMs = kDefaultShowMs;
  else
    record.showMs = static_cast<std::uint32_t>(request.expireTimeout);
  return record;
}

}  // namespace DeskNotices
