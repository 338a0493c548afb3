// The user's locale and the language settings of a bundle.
#pragma once

#include <string>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/KVTypes.h>

namespace KVI18N {
// The locale id of the user's locale, from LC_ALL, then LC_MESSAGES, then LANG
// (the first that is set and not empty): zh_CN 2052, en_US 1033, ... 1033 for
// "C", "POSIX" and locales not known.
GW_API DWORD GetLCID();
// The locale id of a locale name ("zh_CN", "zh_CN.UTF-8", "en", "de-DE"); 0
// when not known.
GW_API DWORD LCIDFromLocaleName(const char* name);
// The locale name of a locale id ("zh_CN" for 2052); empty when not known.
GW_API std::string LocaleNameFromLCID(DWORD lcid);

// Loads bundle bundleName from folder (a file-system path; "<LCID>.txt" per
// locale) for the user's locale, with the configuration's default locale as a
// key-by-key fallback. config is the i18n configuration element: its value
// "default" names the default locale (an id such as "2052", or a name such as
// "zh_CN"; 1033 when absent). Nonzero when at least one of the two files loaded.
GW_API BOOL SetConfigByKVData(LPCWSTR bundleName, LPCWSTR folder, IKVData* config);
}  // namespace KVI18N
