/*
 * Puts a layer over SQLite's default VFS that can make chosen calls fail. Install copies the
 * default VFS, swaps in Open and a method table, and registers the copy as the default; from then
 * on Open builds a ShimFile around each real file. The file methods forward to that real file, and
 * those for reading, writing, syncing and taking locks first ask FaultVfs::Next whether to fail
 * instead. One armed fault and one call count serve the whole process, across its files and
 * connections. A database opened before Install does not pass through here.
 */
#include "FaultVfs.h"

#include <cstring>

namespace StoreFaults {

namespace {

// The shim's file: its own methods first, the default VFS's file after it.
struct ShimFile {
  // Must stay first: SQLite holds only a sqlite3_file pointer, and Real casts it back to the
  // ShimFile.
  sqlite3_file base;
  // Points into the same block SQLite allocated for this struct, so it is never freed on its own.
  sqlite3_file* real;
};

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_shim;
sqlite3_io_methods g_methods;

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<ShimFile*>(file)->real;
}

int Fault(FaultKind kind) {
  return FaultVfs::Install().Next(kind);
}

int Close(sqlite3_file* file) {
  sqlite3_file* real = Real(file);
  int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  return rc;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  // A fault returns before the real call, so the buffer stays untouched; likewise a failed Write
  // leaves nothing on disk.
  if (int rc = Fault(FaultKind::Read)) return rc;
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (int rc = Fault(FaultKind::Write)) return rc;
  return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
  if (int rc = Fault(FaultKind::Sync)) return rc;
  return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
  if (int rc = Fault(FaultKind::Lock)) return rc;
  return Real(file)->pMethods->xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
  return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  // The WAL's locks are locks too; a failed one is what another process holding
  // it looks like.
  if (flags & SQLITE_SHM_LOCK)
    if (int rc = Fault(FaultKind::Lock)) return rc;
  // A release carries SQLITE_SHM_UNLOCK instead, so it goes through uncounted.
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
  Real(file)->pMethods->xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
  return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}
// Pages SQLite gets through this mapping do not pass Read, so they are not counted as reads.
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  // Zeroed so that pMethods is null if the real open fails before setting it, which the test below
  // relies on.
  std::memset(shim->real, 0, static_cast<size_t>(g_real->szOsFile));
  int rc = g_real->xOpen(g_real, name, shim->real, flags, outFlags);
  // SQLite closes a file whose methods are set, even when its open failed.
  shim->base.pMethods = shim->real->pMethods ? &g_methods : nullptr;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  return g_real->xDelete(g_real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_real->xAccess(g_real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_real->xFullPathname(g_real, name, size, out);
}

}  // namespace

FaultVfs& FaultVfs::Install() {
  static FaultVfs* vfs = [] {
    // Looked up before the shim is registered; afterwards this would find the shim itself and each
    // call would recurse.
    g_real = sqlite3_vfs_find(nullptr);
    g_shim = *g_real;
    g_shim.zName = "storefaults";
    g_shim.pNext = nullptr;
    // If ShimFile took 16 bytes and the real file 120, SQLite would allocate 136 and the real file
    // would start at byte 16.
    g_shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
    g_shim.xOpen = Open;
    g_shim.xDelete = Delete;
    g_shim.xAccess = Access;
    g_shim.xFullPathname = FullPathname;
    // Filled by position, so the order must follow SQLite's struct. Version 3 is what lets SQLite
    // use the Shm methods and Fetch and Unfetch.
    g_methods = sqlite3_io_methods{3,        Close,     Read,        Write,      Truncate,
                                   Sync,     FileSize,  Lock,        Unlock,     CheckReservedLock,
                                   FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock,
                                   ShmBarrier, ShmUnmap, Fetch,      Unfetch};
    sqlite3_vfs_register(&g_shim, 1);
    return new FaultVfs();
  }();
  return *vfs;
}

// Lowers armed_ first and raises it last, so a call that checks it in between passes uncounted.
void FaultVfs::Arm(FaultKind kind, int nth, int code, bool lasting) {
  armed_ = false;
  kind_ = static_cast<int>(kind);
  nth_ = nth;
  code_ = code;
  lasting_ = lasting;
  calls_ = 0;
  fired_ = false;
  armed_ = true;
}

// Leaves calls_ and fired_ as they were, so a test can still read them afterwards.
void FaultVfs::Disarm() {
  armed_ = false;
}

int FaultVfs::Next(FaultKind kind) {
  if (!armed_ || static_cast<int>(kind) != kind_) return SQLITE_OK;
  int call = ++calls_;
  // With nth 3, calls 1 and 2 pass, 3 fails and 4 passes again; when lasting, 4 and later fail
  // too.
  if (call == nth_ || (lasting_ && call > nth_)) {
    fired_ = true;
    return code_;
  }
  return SQLITE_OK;
}

const char* FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Read:
      return "read";
    case FaultKind::Write:
      return "write";
    case FaultKind::Sync:
      return "sync";
    case FaultKind::Lock:
      return "lock";
  }
  return "?";
}

}  // namespace StoreFaults
