// The app package: "app.tpc" in the platform's SysApps\messagecenter folder,
// with a Bundle folder beside it for the app's files, translations and UI
// configuration; and the fixed roots under which the app finds them.
#pragma once

#include <string>

// Joins two paths with one backslash between them and removes the "." and ".."
// steps, each ".." taking away the directory before it. Both "/" and "\" count
// as separators (a bin path from a Linux environment uses "/"); the result uses
// "\" throughout.
std::u16string JoinPath(const std::u16string& first, const std::u16string& second);

// Reads the package's configuration: the tree file (path + ".kvd") when it can
// be opened, else the XML file (root element "tpc"); registers the app's bundle
// file system again; hands the translation settings to the foundation library
// and the UI settings to the UI framework. False at the first step that fails.
bool LoadPackage(const std::u16string& path);

// The folder of the package last loaded, ending in a backslash.
std::u16string PackageFolder();
// The app's own name on the platform ("messagecenter"): its folders' and its
// windows' class.
std::u16string AppName();

// "platformres:apps\messagecenter\": images and other resources. Fixed for
// the process, so every row's picture path starts from the one string.
const std::u16string& ResourceRoot();
// "platformxtml:apps\messagecenter\": markup references start here.
const std::u16string& MarkupRoot();
// The text the string bundle holds for "platform:" + key; empty when none.
std::u16string LoadText(const std::u16string& key);
// The text's form for count ("KEY.one", "KEY.other", ...) in the user's locale.
std::u16string LoadPluralText(const std::u16string& key, long long count);
