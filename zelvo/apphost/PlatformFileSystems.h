// The file systems the platform provides before it starts an app:
// "platformres:" and "platformxtml:". Both live in <root>/Data/Platform, where
// apps\<name> is a link to the app package's Bundle\Res or Bundle\Xtml folder,
// so each file has one copy: "platformxtml:apps\messagecenter\X" and
// "messagecenter:Xtml\X" name the same file.
#pragma once

#include <string>

// Makes the links for the app in <root>/SysApps/<appFolder> and registers the
// two file systems. False when a folder or link cannot be made.
bool RegisterPlatformFileSystems(const std::string& root, const std::string& appFolder);
