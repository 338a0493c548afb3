// The app package: "app.tpc" in the platform's SysApps\messagecenter folder.
#pragma once

#include <string>

// Joins two paths with one backslash between them and removes the "." and ".."
// steps, each ".." taking away the directory before it. Both "/" and "\" count
// as separators (a bin path from a Linux environment uses "/"); the result uses
// "\" throughout.
std::u16string JoinPath(const std::u16string& first, const std::u16string& second);

// Reads the package's configuration. Succeeds when the package file (or its tree
// form, path + ".kvd") exists.
bool LoadPackage(const std::u16string& path);
