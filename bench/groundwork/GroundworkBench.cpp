// UTF-8 -> UTF-16 conversion and named formatting of a bundle template, each
// beside a plain baseline that does the same work.
#include <benchmark/benchmark.h>

#include <string>

#include <zelvo/groundwork/CFmtString.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace {

std::string SampleUtf8() {
  // Mixed text as the app shows it: ASCII, CJK and an emoji.
  std::string one = "Notes has 3 new messages \xE6\xB6\x88\xE6\x81\xAF\xE4\xB8\xAD\xE5\xBF\x83 \xF0\x9F\x98\x80 ";
  std::string s;
  while (s.size() < 4096) s += one;
  return s;
}

// The baseline: a hand loop that trusts its input (no validation, no
// replacement characters).
std::u16string PlainUtf8ToUtf16(const std::string& in) {
  std::u16string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t n = in.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b = s[i];
    char32_t cp;
    if (b < 0x80) {
      cp = b;
      i += 1;
    } else if (b < 0xE0) {
      cp = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
      i += 2;
    } else if (b < 0xF0) {
      cp = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      i += 3;
    } else {
      cp = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      i += 4;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

void BM_Utf8ToUtf16_Groundwork(benchmark::State& state) {
  std::string in = SampleUtf8();
  for (auto _ : state) benchmark::DoNotOptimize(Util::Convert::Utf8ToUtf16(in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToUtf16_Groundwork);

void BM_Utf8ToUtf16_PlainLoop(benchmark::State& state) {
  std::string in = SampleUtf8();
  for (auto _ : state) benchmark::DoNotOptimize(PlainUtf8ToUtf16(in));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToUtf16_PlainLoop);

const char16_t kTemplate[] = u"{APPNAME}\u6709{COUNT}\u6761\u65b0\u6d88\u606f";

void BM_FmtString_TwoValues(benchmark::State& state) {
  for (auto _ : state) {
    CFmtString fmt;
    fmt.PropertyDWord(u"COUNT", 12, u"%lu");
    fmt.PropertyStr(u"APPNAME", u"Notes");
    benchmark::DoNotOptimize(fmt.DoFormat(kTemplate));
  }
}
BENCHMARK(BM_FmtString_TwoValues);

// The baseline: std::u16string find-and-replace of the two placeholders, the
// number turned into text by std::to_string.
void BM_FmtString_PlainReplace(benchmark::State& state) {
  const std::u16string tmpl = kTemplate;
  for (auto _ : state) {
    std::u16string out = tmpl;
    std::string digits = std::to_string(12u);
    std::u16string count(digits.begin(), digits.end());
    auto replace = [&out](std::u16string_view key, const std::u16string& value) {
      for (std::size_t at = out.find(key); at != std::u16string::npos; at = out.find(key, at + value.size()))
        out.replace(at, key.size(), value);
    };
    replace(u"{COUNT}", count);
    replace(u"{APPNAME}", u"Notes");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FmtString_PlainReplace);

}  // namespace

BENCHMARK_MAIN();
