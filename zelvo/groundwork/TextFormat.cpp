// The type-safe printf-style formatter behind CKVStringW::Format and KVFormatW.
#include <cmath>
#include <cstdio>
#include <cstring>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace kv_format {
namespace {

// Parsed form of one directive. A width or precision of -1 means none was written; a precision of
// 0 is different, as it prints a zero integer with no digits and cuts text to nothing.
struct Directive {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int width = -1;
  int precision = -1;
  char16_t conv = 0;
};

// Appends body, filled up to the directive's width; a longer body is not cut. The minus flag wins
// over zero, and text, infinities and NaN are filled with spaces even under the zero flag.
void Pad(std::u16string& out, std::u16string_view body, const Directive& directive, bool numeric) {
  std::size_t width = directive.width > 0 ? static_cast<std::size_t>(directive.width) : 0;
  if (body.size() >= width) {
    out += body;
    return;
  }
  std::size_t fill = width - body.size();
  if (directive.left) {
    out += body;
    out.append(fill, u' ');
  } else if (directive.zero && numeric) {
    // Zeros go after a sign or a "0x" prefix.
    std::size_t prefix = 0;
    // For "%#06x" and 255 the body is "0xff": the prefix is 2 and two zeros go in after it, giving
    // "0x00ff". For "%05d" and -5 the prefix is 1, giving "-0005".
    if (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) prefix = 1;
    if (body.size() >= prefix + 2 && body[prefix] == u'0' &&
        (body[prefix + 1] == u'x' || body[prefix + 1] == u'X'))
      prefix += 2;
    out += body.substr(0, prefix);
    out.append(fill, u'0');
    out += body.substr(prefix);
  } else {
    out.append(fill, u' ');
    out += body;
  }
}

std::u16string Ascii(const char* s) {
  return std::u16string(s, s + std::strlen(s));
}

std::u16string Digits(std::uint64_t v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char buf[72];
  int n = 0;
  do {
    buf[n++] = set[v % base];
    v /= base;
  } while (v);
  std::u16string s;
  while (n) s += static_cast<char16_t>(buf[--n]);
  return s;
}

void FormatInteger(std::u16string& out, const Directive& directive, const Arg& a) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  bool isSigned = a.kind == Arg::Kind::Signed;
  bool unsignedConv =
      directive.conv == u'u' || directive.conv == u'x' || directive.conv == u'X' || directive.conv == u'o';
  if (isSigned && !unsignedConv) {
    negative = a.i < 0;
    // Subtracting in unsigned arithmetic also gives the size of the lowest 64-bit value, whose
    // negation does not fit in a signed one.
    magnitude = negative ? (0 - static_cast<std::uint64_t>(a.i)) : static_cast<std::uint64_t>(a.i);
  } else if (isSigned) {
    // An unsigned conversion of a signed value shows its bits at its own width.
    std::uint64_t bits = static_cast<std::uint64_t>(a.i);
    // A 32-bit -1 under %x thus gives eight f's, not sixteen. At 64 bits the mask is skipped,
    // since a shift by the full width is undefined.
    if (a.bits < 64) bits &= (std::uint64_t{1} << a.bits) - 1;
    magnitude = bits;
  } else {
    magnitude = a.u;
  }
  unsigned base = 10;
  if (directive.conv == u'x' || directive.conv == u'X') base = 16;
  if (directive.conv == u'o') base = 8;
  std::u16string digits =
      (directive.precision == 0 && magnitude == 0) ? u"" : Digits(magnitude, base, directive.conv == u'X');
  if (directive.precision > 0 && digits.size() < static_cast<std::size_t>(directive.precision))
    digits.insert(0, static_cast<std::size_t>(directive.precision) - digits.size(), u'0');
  std::u16string body;
  if (negative)
    body = u"-";
  else if (directive.plus && !unsignedConv)
    body = u"+";
  else if (directive.space && !unsignedConv)
    body = u" ";
  if (directive.alt && magnitude != 0 && base == 16) body += directive.conv == u'X' ? u"0X" : u"0x";
  if (directive.alt && base == 8 && (digits.empty() || digits[0] != u'0')) body += u"0";
  body += digits;
  Directive padDirective = directive;
  // As in C, a precision turns the zero flag off for integers: "%05.3d" of 7 is two spaces and
  // then 007.
  if (directive.precision >= 0) padDirective.zero = false;
  Pad(out, body, padDirective, true);
}

// Rebuilds a narrow format string and lets snprintf make the digits. Width, minus and zero are
// left out of it because Pad applies them to the result.
void FormatFloat(std::u16string& out, const Directive& directive, double v) {
  char fmt[16];
  int n = 0;
  fmt[n++] = '%';
  if (directive.plus) fmt[n++] = '+';
  if (directive.space) fmt[n++] = ' ';
  if (directive.alt) fmt[n++] = '#';
  fmt[n++] = '.';
  fmt[n++] = '*';
  char c = static_cast<char>(directive.conv);
  if (!std::strchr("fFeEgGaA", c)) c = 'f';
  fmt[n++] = c;
  fmt[n] = 0;
  // The cap keeps the result inside buf: the largest double under %f has 309 digits before the
  // point, so sign, point and 60 decimals make 371 characters.
  int precision = directive.precision >= 0 ? (directive.precision > 60 ? 60 : directive.precision) : 6;
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, precision, v);
  Pad(out, Ascii(buf), directive, std::isfinite(v));
}

void AppendText(std::u16string& out, const Directive& directive, const Arg& a) {
  std::u16string text;
  if (!a.p) {
    text = u"(null)";
  } else if (a.kind == Arg::Kind::Text16) {
    auto* p = static_cast<const char16_t*>(a.p);
    text = a.length == SIZE_MAX ? std::u16string(p) : std::u16string(p, a.length);
  } else {
    auto* p = static_cast<const char*>(a.p);
    text = Util::Convert::Utf8ToUtf16(a.length == SIZE_MAX ? std::string_view(p)
                                                           : std::string_view(p, a.length));
  }
  // Precision counts UTF-16 units of the converted text, not UTF-8 bytes, and it cuts "(null)" as
  // well: "%.3s" then gives "(nu".
  if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision))
    text.resize(static_cast<std::size_t>(directive.precision));
  Pad(out, text, directive, false);
}

// U+1F600, for example, becomes the pair D83D DE00. Code 0 adds no character, so only padding
// comes out and no null lands inside the string; a code past U+10FFFF becomes U+FFFD.
void AppendChar(std::u16string& out, const Directive& directive, std::uint64_t code) {
  std::u16string text;
  if (code >= 0x10000 && code <= 0x10FFFF) {
    code -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (code >> 10));
    text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else if (code > 0x10FFFF || code == 0) {
    text += code == 0 ? std::u16string() : std::u16string(1, u'\uFFFD');
  } else {
    text += static_cast<char16_t>(code);
  }
  Pad(out, text, directive, false);
}

// Chooses the formatter from the conversion letter and the argument's kind together, so a
// mismatched pair still prints: "%d" with 2.5 shows 2.5. Where a fresh Directive is passed on, the
// written width and flags are dropped: "%5s" with the integer 7 gives just 7. Cases that break go
// on to the pointer code after the switch.
void FormatOne(std::u16string& out, const Directive& directive, const Arg& a) {
  bool text = a.kind == Arg::Kind::Text16 || a.kind == Arg::Kind::Text8;
  switch (directive.conv) {
    case u's':
    case u'S':
      if (text) return AppendText(out, directive, a);
      if (a.kind == Arg::Kind::Char) return AppendChar(out, directive, a.u);
      if (a.kind == Arg::Kind::Float) return FormatFloat(out, Directive{.conv = u'g'}, a.f);
      if (a.kind == Arg::Kind::Pointer) break;
      return FormatInteger(out, Directive{.conv = u'd'}, a);
    case u'c':
    case u'C':
      if (text) return AppendText(out, directive, a);
      if (a.kind == Arg::Kind::Float) return FormatFloat(out, Directive{.conv = u'g'}, a.f);
      if (a.kind == Arg::Kind::Pointer) break;
      return AppendChar(out, directive, a.u);
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
      if (text) return AppendText(out, Directive{}, a);
      if (a.kind == Arg::Kind::Float) return FormatFloat(out, directive, a.f);
      if (a.kind == Arg::Kind::Signed) return FormatFloat(out, directive, static_cast<double>(a.i));
      if (a.kind == Arg::Kind::Pointer) break;
      return FormatFloat(out, directive, static_cast<double>(a.u));
    case u'p':
      break;
    default:  // d i u x X o
      if (text) return AppendText(out, Directive{}, a);
      if (a.kind == Arg::Kind::Float) return FormatFloat(out, Directive{.conv = u'g'}, a.f);
      if (a.kind == Arg::Kind::Pointer) break;
      return FormatInteger(out, directive, a);
  }
  // Pointers, and %p with anything.
  Arg p;
  p.kind = Arg::Kind::Unsigned;
  p.bits = 64;
  // Text under %p shows its address, not its characters. A null pointer prints as plain 0, because
  // FormatInteger puts 0x only before nonzero values.
  p.u = (a.kind == Arg::Kind::Pointer || text) ? reinterpret_cast<std::uintptr_t>(a.p) : a.u;
  Directive pointerDirective = directive;
  pointerDirective.conv = u'x';
  pointerDirective.alt = true;
  FormatInteger(out, pointerDirective, p);
}

}  // namespace

// Walks fmt once, copying literal runs and giving each valid directive the next argument;
// arguments left over are ignored. The output is cleared first, so neither fmt nor a text argument
// may point into it.
void FormatInto(std::u16string& out, std::u16string_view fmt, const Arg* args, std::size_t count) {
  out.clear();
  out.reserve(fmt.size() + 16);
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < fmt.size()) {
    char16_t c = fmt[i];
    if (c != u'%') {
      std::size_t end = fmt.find(u'%', i);
      if (end == std::u16string_view::npos) end = fmt.size();
      out += fmt.substr(i, end - i);
      i = end;
      continue;
    }
    std::size_t start = i++;
    if (i < fmt.size() && fmt[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    Directive directive;
    for (; i < fmt.size(); ++i) {
      char16_t f = fmt[i];
      if (f == u'-')
        directive.left = true;
      else if (f == u'+')
        directive.plus = true;
      else if (f == u' ')
        directive.space = true;
      else if (f == u'0')
        directive.zero = true;
      else if (f == u'#')
        directive.alt = true;
      else
        break;
    }
    // Digits past the limit are still consumed but no longer added, so the sum stays below
    // 1,000,000 and cannot overflow. With no digits the result is 0, which makes "%.f" a precision
    // of 0, as in C.
    auto number = [&](int& into) {
      into = 0;
      while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
        if (into < 100000) into = into * 10 + (fmt[i] - u'0');
        ++i;
      }
      if (into > 4096) into = 4096;  // a width cannot make an absurd string
    };
    if (i < fmt.size() && fmt[i] >= u'1' && fmt[i] <= u'9') number(directive.width);
    if (i < fmt.size() && fmt[i] == u'.') {
      ++i;
      number(directive.precision);
    }
    while (i < fmt.size() && std::u16string_view(u"hlLqjzt").find(fmt[i]) != std::u16string_view::npos) ++i;
    // Length letters were skipped without effect, as the argument carries its own size. A star is
    // not read as a width: "%*d" comes out as it stands and takes no argument. So does a lone % at
    // the end.
    if (i >= fmt.size() ||
        std::u16string_view(u"diuxXocCsSfFeEgGaAp").find(fmt[i]) == std::u16string_view::npos) {
      // Not a conversion: written as it stands.
      if (i < fmt.size()) ++i;
      out += fmt.substr(start, i - start);
      continue;
    }
    directive.conv = fmt[i++];
    // With too few arguments the directive stays in the text as written, and args is not read past
    // count.
    if (next >= count) {
      out += fmt.substr(start, i - start);
      continue;
    }
    FormatOne(out, directive, args[next++]);
  }
}

}  // namespace kv_format
