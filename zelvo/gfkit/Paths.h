// Turns the paths the app passes (named file-system paths such as
// "platformxtml:apps\messagecenter\MessageCenter.xml", or native ones) into
// native paths.
#pragma once

#include <string>

namespace gf {
// Empty when the path names an unknown file system.
std::string ResolvePath(const std::u16string& path);
std::string ResolvePath(const std::string& utf8Path);
}  // namespace gf
