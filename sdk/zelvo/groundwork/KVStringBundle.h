// The string bundle: user-visible texts by key, loaded per bundle name from
// UTF-8 files (docs/groundwork/bundle-format.md). Keys are "bundle:KEY", e.g.
// "platform:MSG_CENTER_NO_SHARE_TEXT"; a key without a bundle name is looked up
// in every loaded bundle in load order. UI thread.
#pragma once

#include <cstddef>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

namespace KVStringBundle {
// The text, or empty for an unknown key. For a bundle loaded with a fallback,
// a key missing from the main texts comes from the fallback texts.
GW_API CKVStringW LoadStringW(LPCWSTR key);
// The form of a text for a count: "KEY.one", "KEY.few", "KEY.other", ... by
// the plural rules of the locale its texts were loaded for; a missing form
// gives "KEY.other", then the plain "KEY" (so a language with one form writes
// just "KEY"). The main texts answer when they have the key in any of these
// ways, else the fallback texts; empty when neither has it.
GW_API CKVStringW LoadPluralStringW(LPCWSTR key, long long count);

// Parses bundle text. S_OK and *entries (when not null) the number of keys;
// a malformed text gives KV_E_BADFORMAT and *errorLine (when not null) its line.
// Nothing is stored: the parser alone, for checks.
GW_API HRESULT ParseBundleText(const char* text, std::size_t length, int* entries = nullptr,
                               int* errorLine = nullptr);

// Loads a bundle from texts (main, and fallback which may be null), replacing
// a bundle of that name. Either text failing to parse fails the whole load and
// leaves the old bundle in place. The locale ids (1033, 2052, ...) choose the
// plural rules of each text; 0, or a locale not known, gives every count the
// "other" form.
GW_API HRESULT LoadBundleTexts(LPCWSTR bundleName, const char* mainText, std::size_t mainLength,
                               const char* fallbackText, std::size_t fallbackLength, DWORD mainLocale = 0,
                               DWORD fallbackLocale = 0);
// The same from files (file-system paths); fallbackPath may be null.
GW_API HRESULT LoadBundleFiles(LPCWSTR bundleName, LPCWSTR mainPath, LPCWSTR fallbackPath);
GW_API void UnloadBundle(LPCWSTR bundleName);
}  // namespace KVStringBundle
