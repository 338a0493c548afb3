#include "model/FileLooks.h"

#include <zelvo/groundwork/KVFileSystem.h>

// The framework looks at the pictures it shows through the same turn's looks,
// so the row's check and the picture's share one.
bool FileThereThisTurn(const std::u16string& path) {
  return FS::ThereThisTurn(path.c_str());
}
