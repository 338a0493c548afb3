// Loading the platform's libraries by the product's own paths.
#pragma once

#include <string>

#include <zelvo/groundwork/KVTypes.h>

// The foundation library's loading of a library named by a Windows-style path
// (FS::LoadLibrary); null when it cannot be loaded.
void* LoadPlatformLibrary(const std::u16string& path);
void* FindPlatformExport(void* library, const char* name);
void UnloadPlatformLibrary(void* library);

// The environment value of `name`, read through a buffer of 260 wide
// characters: unset, or too long for the buffer, reads as empty.
std::u16string EnvironmentValue(const char* name);
