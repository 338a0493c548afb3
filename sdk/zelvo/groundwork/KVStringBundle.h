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

// Parses bundle text. S_OK and *entries (when not null) the number of keys;
// a malformed text gives KV_E_BADFORMAT and *errorLine (when not null) its line.
// Nothing is stored: the parser alone, for checks.
GW_API HRESULT ParseBundleText(const char* text, std::size_t length, int* entries = nullptr,
                               int* errorLine = nullptr);

// Loads a bundle from texts (main, and fallback which may be null), replacing
// a bundle of that name. Either text failing to parse fails the whole load and
// leaves the old bundle in place.
GW_API HRESULT LoadBundleTexts(LPCWSTR bundleName, const char* mainText, std::size_t mainLength,
                               const char* fallbackText, std::size_t fallbackLength);
// The same from files (file-system paths); fallbackPath may be null.
GW_API HRESULT LoadBundleFiles(LPCWSTR bundleName, LPCWSTR mainPath, LPCWSTR fallbackPath);
GW_API void UnloadBundle(LPCWSTR bundleName);
}  // namespace KVStringBundle
