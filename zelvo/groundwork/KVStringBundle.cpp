// Bundle texts: UTF-8 lines "KEY=text", '#' comments, escapes \n \t \\ \s;
// plural forms as "KEY.one", "KEY.other", ... chosen by the locale's plural
// rules (KVStringBundlePlurals). The format is in
// docs/groundwork/bundle-format.md.
#include <zelvo/groundwork/KVStringBundle.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVI18N.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "Internal.h"
#include "KVStringBundlePlurals.h"

namespace {

// Looked up by the key as the caller passed it: a window asks for a dozen
// texts each time it opens, and none of them needs its key copied first.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>()(key); }
};
using Texts = std::unordered_map<std::u16string, std::u16string, KeyHash, std::equal_to<>>;

// One locale's texts and the rules that choose among their plural forms.
struct TextSet {
  Texts texts;
  std::shared_ptr<const groundwork::PluralRules> rules = std::make_shared<groundwork::PluralRules>(0);
};

struct Bundle {
  std::u16string name;
  TextSet main;
  TextSet fallback;
};

std::mutex gMutex;
std::vector<Bundle>& Bundles() {
  static auto* bundles = new std::vector<Bundle>();
  return *bundles;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlank(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool Unescape(std::string_view in, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      *out += in[i];
      continue;
    }
    if (++i >= in.size()) return false;
    switch (in[i]) {
      case 'n':
        *out += '\n';
        break;
      case 't':
        *out += '\t';
        break;
      case 's':
        *out += ' ';
        break;
      case '\\':
        *out += '\\';
        break;
      default:
        return false;
    }
  }
  return true;
}

HRESULT Parse(const char* text, std::size_t length, Texts* into, int* errorLine) {
  if (errorLine) *errorLine = 0;
  if (!text && length) return E_POINTER;
  std::string_view all(text ? text : "", length);
  if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);
  Texts parsed;
  int line = 0;
  std::size_t pos = 0;
  while (pos < all.size()) {
    ++line;
    std::size_t end = all.find('\n', pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view raw = all.substr(pos, end - pos);
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view trimmed = TrimBlank(raw);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    std::size_t eq = trimmed.find('=');
    std::string_view key =
        eq == std::string_view::npos ? std::string_view() : TrimBlank(trimmed.substr(0, eq));
    bool keyOk = !key.empty();
    for (char c : key)
      if (IsBlank(c) || c == '\0') keyOk = false;
    std::string value;
    if (!keyOk || !groundwork::IsValidUtf8(trimmed) || !Unescape(TrimBlank(trimmed.substr(eq + 1)), &value)) {
      if (errorLine) *errorLine = line;
      return KV_E_BADFORMAT;
    }
    std::u16string wideKey = Util::Convert::Utf8ToUtf16(key);
    if (!parsed.emplace(wideKey, Util::Convert::Utf8ToUtf16(value)).second) {
      if (errorLine) *errorLine = line;  // the same key twice: one of them is a mistake
      return KV_E_BADFORMAT;
    }
  }
  if (into) *into = std::move(parsed);
  return S_OK;
}

const std::u16string* Find(const Texts& texts, std::u16string_view key) {
  auto it = texts.find(key);
  return it == texts.end() ? nullptr : &it->second;
}

const std::u16string* Lookup(const Bundle& b, std::u16string_view key) {
  if (const auto* text = Find(b.main.texts, key)) return text;
  return Find(b.fallback.texts, key);
}

// The form for count of a set that has the key at all ("KEY.other" or a plain
// "KEY"): the count's category, else "other", else the plain key. The whole
// choice stays in one set, so that a sentence never mixes two languages.
const std::u16string* PluralIn(const TextSet& set, const std::u16string& key, long long count) {
  const std::u16string other = key + u".other";
  const std::u16string* fallback = Find(set.texts, other);
  if (!fallback) fallback = Find(set.texts, key);
  if (!fallback) return nullptr;
  const std::u16string* form = Find(set.texts, key + u"." + set.rules->Category(count));
  return form ? form : fallback;
}

const std::u16string* PluralLookup(const Bundle& b, std::u16string_view key, long long count) {
  const std::u16string k(key);
  if (const auto* text = PluralIn(b.main, k, count)) return text;
  return PluralIn(b.fallback, k, count);
}

// The bundle named before the colon of key (every bundle without one) and the
// rest of the key, through find(bundle, rest) until it gives a text.
template <class Find>
CKVStringW LookupKey(LPCWSTR key, Find find) {
  if (!key) return CKVStringW();
  std::u16string_view k(key);
  std::lock_guard lock(gMutex);
  std::size_t colon = k.find(u':');
  if (colon == std::u16string_view::npos) {
    for (const auto& b : Bundles())
      if (const auto* text = find(b, k)) return CKVStringW(*text);
    return CKVStringW();
  }
  std::u16string_view bundle = k.substr(0, colon), rest = k.substr(colon + 1);
  for (const auto& b : Bundles())
    if (b.name == bundle) {
      const auto* text = find(b, rest);
      return text ? CKVStringW(*text) : CKVStringW();
    }
  return CKVStringW();
}

}  // namespace

namespace KVStringBundle {

CKVStringW LoadStringW(LPCWSTR key) {
  return LookupKey(key, [](const Bundle& b, std::u16string_view k) { return Lookup(b, k); });
}

CKVStringW LoadPluralStringW(LPCWSTR key, long long count) {
  return LookupKey(key, [count](const Bundle& b, std::u16string_view k) { return PluralLookup(b, k, count); });
}

HRESULT ParseBundleText(const char* text, std::size_t length, int* entries, int* errorLine) {
  Texts parsed;
  HRESULT hr = Parse(text, length, &parsed, errorLine);
  if (entries) *entries = SUCCEEDED(hr) ? static_cast<int>(parsed.size()) : 0;
  return hr;
}

HRESULT LoadBundleTexts(LPCWSTR bundleName, const char* mainText, std::size_t mainLength,
                        const char* fallbackText, std::size_t fallbackLength, DWORD mainLocale,
                        DWORD fallbackLocale) {
  if (!bundleName) return E_INVALIDARG;
  Bundle b;
  b.name = bundleName;
  HRESULT hr = Parse(mainText, mainLength, &b.main.texts, nullptr);
  if (FAILED(hr)) return hr;
  if (fallbackText || fallbackLength) {
    hr = Parse(fallbackText, fallbackLength, &b.fallback.texts, nullptr);
    if (FAILED(hr)) return hr;
  }
  b.main.rules = std::make_shared<groundwork::PluralRules>(mainLocale);
  b.fallback.rules = std::make_shared<groundwork::PluralRules>(fallbackLocale);
  std::lock_guard lock(gMutex);
  for (auto& existing : Bundles())
    if (existing.name == b.name) {
      existing = std::move(b);
      return S_OK;
    }
  Bundles().push_back(std::move(b));
  return S_OK;
}

HRESULT LoadBundleFiles(LPCWSTR bundleName, LPCWSTR mainPath, LPCWSTR fallbackPath) {
  ComPtr<IKVBuffer> main, fallback;
  HRESULT hr = FS::ReadWholeFile(mainPath, main.Put());
  if (FAILED(hr)) return hr;
  if (fallbackPath) {
    hr = FS::ReadWholeFile(fallbackPath, fallback.Put());
    if (FAILED(hr)) return hr;
  }
  auto text = [](IKVBuffer* b) { return b ? reinterpret_cast<const char*>(b->GetData()) : nullptr; };
  return LoadBundleTexts(bundleName, text(main.Get()), main->GetLength(), text(fallback.Get()),
                         fallback ? fallback->GetLength() : 0);
}

void UnloadBundle(LPCWSTR bundleName) {
  if (!bundleName) return;
  std::u16string_view name(bundleName);
  std::lock_guard lock(gMutex);
  auto& list = Bundles();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->name == name) {
      list.erase(it);
      return;
    }
}

}  // namespace KVStringBundle
