/*
 * Works out the user's locale id from the environment, maps locale names to ids and back through
 * one table, and loads a bundle's texts from files named by id. SetConfigByKVData ties this
 * together: it takes a default id from config and the user's id from GetLCID, reads a file for
 * each, and hands the texts that passed a check to KVStringBundle. An id of 0 means "not known"
 * throughout, and callers replace it with a default.
 */
#include <zelvo/groundwork/KVI18N.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVLog.h>
#include <zelvo/groundwork/KVStringBundle.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace {

struct LocaleId {
  const char* name;  // language_TERRITORY, or a language alone for its main territory
  DWORD lcid;
};

// The first match wins in both directions, so the order matters: 2052 stands for both "zh_CN" and
// "zh", and the reverse lookup must meet "zh_CN" first.
constexpr LocaleId kLocales[] = {
    {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"zh_MO", 5124}, {"zh", 2052},
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129}, {"en_IE", 6153},
    {"en", 1033},    {"ja_JP", 1041}, {"ja", 1041},    {"ko_KR", 1042}, {"ko", 1042},    {"de_DE", 1031},
    {"de_AT", 3079}, {"de_CH", 2055}, {"de", 1031},    {"fr_FR", 1036}, {"fr_CA", 3084}, {"fr_BE", 2060},
    {"fr_CH", 4108}, {"fr", 1036},    {"es_ES", 3082}, {"es_MX", 2058}, {"es", 3082},    {"it_IT", 1040},
    {"it", 1040},    {"pt_BR", 1046}, {"pt_PT", 2070}, {"pt", 2070},    {"ru_RU", 1049}, {"ru", 1049},
    {"nl_NL", 1043}, {"nl", 1043},    {"pl_PL", 1045}, {"pl", 1045},    {"tr_TR", 1055}, {"tr", 1055},
    {"ar_SA", 1025}, {"ar", 1025},    {"th_TH", 1054}, {"th", 1054},    {"vi_VN", 1066}, {"vi", 1066},
    {"sv_SE", 1053}, {"sv", 1053},    {"da_DK", 1030}, {"da", 1030},    {"fi_FI", 1035}, {"fi", 1035},
    {"nb_NO", 1044}, {"nb", 1044},    {"cs_CZ", 1029}, {"cs", 1029},    {"hu_HU", 1038}, {"hu", 1038},
    {"el_GR", 1032}, {"el", 1032},    {"he_IL", 1037}, {"he", 1037},    {"id_ID", 1057}, {"id", 1057},
    {"uk_UA", 1058}, {"uk", 1058},
};

// The platform's own language, Chinese (PRC): what an environment that names no
// language the platform knows (C, POSIX, none at all) gets, as the app packages'
// own default is.
constexpr DWORD kDefaultLCID = 2052;

// "zh_CN.UTF-8@euro" -> "zh_CN"; "de-DE" -> "de_DE".
std::string Normalize(const char* name) {
  std::string s;
  for (const char* p = name; *p && *p != '.' && *p != '@'; ++p) s += *p == '-' ? '_' : *p;
  // Looked up after '-' has become '_', so both spellings split alike; "EN-us" becomes "en_US".
  std::size_t sep = s.find('_');
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (sep == std::string::npos || i < sep)
      s[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    else if (i > sep)
      s[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  return s;
}

// Takes a decimal id or a locale name and gives 0 for neither. "1033" is used as it is, "en-GB"
// goes through the table to 2057, and "70000" is above 0xFFFF, is then tried as a name and gives
// 0.
DWORD ParseLocale(const CKVStringW& text) {
  std::string utf8 = text.ToUtf8();
  if (utf8.empty()) return 0;
  char* end = nullptr;
  unsigned long id = std::strtoul(utf8.c_str(), &end, 10);
  if (end && *end == 0 && id > 0 && id <= 0xFFFF) return static_cast<DWORD>(id);
  return KVI18N::LCIDFromLocaleName(utf8.c_str());
}

// folder + "<lcid>.txt", with a separator between them when folder has none.
std::u16string LocaleFile(LPCWSTR folder, DWORD lcid) {
  // A folder ending in ':' gets no separator, just as one ending in a slash; an empty or null one
  // leaves the bare file name.
  std::u16string path = folder ? folder : u"";
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/' && path.back() != u':') path += u'\\';
  return path + KVFormatW(u"%u.txt", lcid);
}

// The file's bytes when it exists and is a well-formed bundle; logged otherwise.
bool ReadBundleFile(const std::u16string& path, std::string* text) {
  ComPtr<IKVBuffer> bytes;
  if (FAILED(FS::ReadWholeFile(path.c_str(), bytes.Put()))) return false;
  text->assign(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength());
  int line = 0;
  // Parsed here only as a check, with the entries dropped. LoadBundleTexts fails as a whole when
  // either text is malformed, so a bad file has to be held back for the other locale's texts to
  // load.
  if (FAILED(KVStringBundle::ParseBundleText(text->data(), text->size(), nullptr, &line))) {
    KVLogW(1, u"I18N", u"KVI18N.cpp", __LINE__, u"SetConfigByKVData", u"malformed bundle file %s, line %d",
           path, line);
    return false;
  }
  return true;
}

}  // namespace

namespace KVI18N {

DWORD LCIDFromLocaleName(const char* name) {
  if (!name || !*name) return 0;
  std::string n = Normalize(name);
  for (const auto& l : kLocales)
    if (n == l.name) return l.lcid;
  // A territory the table lacks falls back to its language: "de_LU" is not listed, so "de" gives
  // 1031.
  std::size_t sep = n.find('_');
  if (sep != std::string::npos) {
    std::string language = n.substr(0, sep);
    for (const auto& l : kLocales)
      if (language == l.name) return l.lcid;
  }
  return 0;
}

std::string LocaleNameFromLCID(DWORD lcid) {
  // The table lists the full name of each id before its language alone.
  for (const auto& l : kLocales)
    if (l.lcid == lcid) return l.name;
  return std::string();
}

DWORD GetLCID() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // The first variable that is set and not empty decides, even when its name is unknown:
    // LC_ALL=C gives the default although LANG may say de_DE.
    if (!value || !*value) continue;
    DWORD id = LCIDFromLocaleName(value);
    return id ? id : kDefaultLCID;
  }
  return kDefaultLCID;
}

BOOL SetConfigByKVData(LPCWSTR bundleName, LPCWSTR folder, IKVData* config) {
  if (!bundleName || !folder) return 0;
  DWORD defaultId = 0;
  if (config) {
    CKVStringW value;
    if (SUCCEEDED(config->GetString(u"default", &value))) defaultId = ParseLocale(value);
  }
  if (!defaultId) defaultId = kDefaultLCID;
  DWORD userId = GetLCID();

  std::string main, fallback;
  bool haveMain = ReadBundleFile(LocaleFile(folder, userId), &main);
  // With equal ids the fallback would be the same file again, so it is not read.
  bool haveFallback = defaultId != userId && ReadBundleFile(LocaleFile(folder, defaultId), &fallback);
  if (!haveMain && !haveFallback) return 0;
  // Without a main file this passes an empty text, and each lookup then ends in the fallback set.
  // The ids go along because they select the plural rules.
  HRESULT hr = KVStringBundle::LoadBundleTexts(bundleName, main.data(), haveMain ? main.size() : 0,
                                               haveFallback ? fallback.data() : nullptr,
                                               haveFallback ? fallback.size() : 0, userId, defaultId);
  return SUCCEEDED(hr) ? 1 : 0;
}

}  // namespace KVI18N
