// Loading the platform's libraries by the product's own paths.
#pragma once

#include <string>

#include "platform/KVTypes.h"

// Loads a library named by a Windows-style path (resolved as every file path
// is, by the foundation library's file systems); a name ending in ".dll" is
// loaded as the same name ending in ".so". Null when it cannot be loaded.
void* LoadPlatformLibrary(const std::u16string& path);
void* FindPlatformExport(void* library, const char* name);
void UnloadPlatformLibrary(void* library);

// The environment value of `name`, read through a buffer of 260 wide
// characters: unset, or too long for the buffer, reads as empty.
std::u16string EnvironmentValue(const char* name);
