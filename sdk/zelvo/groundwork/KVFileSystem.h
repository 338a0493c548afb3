// Named file systems: the app names files Windows-style, "Name:dir\file.ext".
// "OSRoot:" is the machine's own file system; other names are added with
// FS::AddFileSystem and map to a folder. A path without a name prefix is an
// OSRoot path. Resolution: '\' becomes '/', doubled separators collapse, "."
// parts drop, ".." goes up one part but never above the file system's folder
// (such a path does not resolve). Names are compared without regard to ASCII
// case, with or without the trailing colon. docs/groundwork/file-systems.md.
//
// Not locked: file systems are added and removed on the UI thread; resolving
// from a worker while that happens is not supported.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVData.h>

struct IKVFile : IUnknown {
  static constexpr IID iid = MakeGuid("6E0F7B52-8A31-4C4B-9D7E-2F1A3C5B7D03");
  // Reads up to length bytes at the current position; *read gets the count
  // (0 at the end).
  virtual HRESULT Read(void* data, std::size_t length, std::size_t* read) = 0;
  virtual HRESULT Write(const void* data, std::size_t length) = 0;
  virtual HRESULT Seek(std::int64_t offset) = 0;  // from the start
  virtual std::int64_t GetSize() = 0;
  // Reads from the current position to the end into a new buffer (an empty
  // buffer for an empty file).
  virtual HRESULT ReadAll(IKVBuffer** buffer) = 0;
};

namespace FS {
// Open modes of CreateFileW.
constexpr DWORD kOpenRead = 0x40;
constexpr DWORD kOpenWrite = 0x80;  // creates or truncates; needs a writable file system

// type: 0 for a folder on disk (the only kind). root: the folder, itself a
// file-system path (prefix optional). name: "messagecenter:" or "messagecenter".
// readable / writable gate the open modes; the third number is kept with the
// file system and has no effect here. Fails with E_INVALIDARG when the name is
// taken, empty or "OSRoot".
GW_API HRESULT AddFileSystem(DWORD type, LPCWSTR root, LPCWSTR name, DWORD readable, DWORD writable,
                             DWORD reserved);
GW_API HRESULT RemoveFileSystem(LPCWSTR name);

// The native path a file-system path names; false when it does not resolve
// (unknown name, an escape through "..").
GW_API bool ResolvePath(LPCWSTR path, std::string* nativePath);
GW_API std::string ResolvePathOrEmpty(LPCWSTR path);

// True when the path resolves to an existing regular file or folder.
GW_API BOOL IsFileExist(LPCWSTR path);

// A path resolved and its file looked at once per turn of the run loop: the
// rows of a page and the pictures they show ask about the same few files one
// after another, and all of them share the one look. A file added, removed or
// rewritten during a turn shows as it is from the next.
struct FileLook {
  std::string native;      // empty when the path does not resolve
  bool looked = false;     // the file could be looked at (stat succeeded)
  struct stat file {};     // what the look saw, when looked
  // As IsFileExist: an existing regular file or folder.
  bool There() const { return looked && (S_ISREG(file.st_mode) || S_ISDIR(file.st_mode)); }
};
// UI thread and workers alike; the look is a copy.
GW_API FileLook LookThisTurn(LPCWSTR path);
// LookThisTurn(path).There(), without the copy.
GW_API bool ThereThisTurn(LPCWSTR path);
// Ends the turn's looks early: the next asks look at their files again.
GW_API void ForgetTurnLooks();

GW_API HRESULT CreateFileW(LPCWSTR path, DWORD mode, IKVFile** file);

// Reads a whole file into a new buffer.
GW_API HRESULT ReadWholeFile(LPCWSTR path, IKVBuffer** buffer);

// Makes the folder and any missing folders above it (within the file
// system); S_FALSE when it existed already. Needs a writable file system.
GW_API HRESULT CreateDirectoryW(LPCWSTR path);
// Deletes a file (not a folder); KV_E_NOTFOUND when there is none. Needs a
// writable file system.
GW_API HRESULT DeleteFileW(LPCWSTR path);
}  // namespace FS

namespace Util::FS {
// The folder part of a path, with its trailing separator, in the path's own
// separators: "a\b\c.tpc" gives "a\b\"; a trailing separator of the input is
// ignored ("a\b\" gives "a\"). Empty when the path has no folder part.
GW_API CKVStringW GetParentDir(LPCWSTR path);
}  // namespace Util::FS
