// Loading the platform's libraries by the product's own paths. A library is
// named Windows-style and resolved as every file path is (KVFileSystem.h); a
// name ending in ".dll" (any case) is loaded as the same name ending in ".so".
#pragma once

#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

namespace FS {
// The loaded library, or null when the path does not resolve or the library
// cannot be loaded. Each successful load is undone by one UnloadLibrary.
GW_API void* LoadLibrary(LPCWSTR path);
// The address of an exported symbol, or null (also for a null library).
GW_API void* FindExport(void* library, const char* name);
GW_API void UnloadLibrary(void* library);
}  // namespace FS
