/*
 * Finds the platform's libraries under the bin folder, loads them on demand and calls into them.
 * Starting an app runs from RunAppWithSource through LaunchTextWithSource to ZCRunApp, which keeps
 * the core library and its export once found. The data center and engine go through
 * PlatformBlockLoader instead, which fills one block and hands it out from then on. The wrappers
 * around those loaders are torn down by SingletonRegistry.
 */
#include "host/PlatformAccess.h"

#include <algorithm>

#include "host/PlatformLibrary.h"

std::u16string BinPath() {
  std::u16string path = EnvironmentValue("ZelvoBinPath");
  // Appended even if the value already ends in a separator: "C:/zelvo/" becomes "C:\zelvo\\" and
  // the loop below cuts it to "C:\zelvo\". An unset variable leaves just "\".
  path += u'\\';
  std::replace(path.begin(), path.end(), u'/', u'\\');
  for (std::size_t at = path.find(u"\\\\"); at != std::u16string::npos; at = path.find(u"\\\\", at + 1)) {
    path.erase(at, 1);  // the pair becomes one
  }
  return path;
}

namespace {

// Built when the library is loaded, from the environment of that moment.
const std::u16string gDataCenterPath = BinPath() + u"datahub.dll";
const std::u16string gEnginePath = BinPath() + u"svcengine.dll";

struct PlatformCoreBinding {
  void* library = nullptr;
  ZCRunAppFunction run = nullptr;
};
PlatformCoreBinding gPlatformCore;  // trivially destructible: outlives every caller

}  // namespace

const std::u16string& DataCenterLibraryPath() { return gDataCenterPath; }
const std::u16string& EngineLibraryPath() { return gEnginePath; }

DWORD ZCRunApp(DWORD appId, const WCHAR* launchText) {
  // Only a successful load is kept, so a failed one is tried again on the next call.
  if (!gPlatformCore.library) gPlatformCore.library = LoadPlatformLibrary(BinPath() + u"zelvocore.dll");
  if (!gPlatformCore.library) return 0;
  if (!gPlatformCore.run) {
    gPlatformCore.run =
        reinterpret_cast<ZCRunAppFunction>(FindPlatformExport(gPlatformCore.library, PlatformExportNames::kZCRunApp));
  }
  return gPlatformCore.run ? gPlatformCore.run(appId, launchText) : 0;
}

std::u16string LaunchTextWithSource(const std::u16string& pushParameter, DWORD sourceIndex) {
  std::u16string text = u"mode=app";
  if (!pushParameter.empty()) text += u"&pushParam=" + pushParameter;
  // Index 9 with parameter "x" gives "mode=app&pushParam=x&startSource=msg_center_dynamic"; an
  // index of 15 or more adds no source.
  if (sourceIndex < kStartSources.size()) text += std::u16string(u"&startSource=") + kStartSources[sourceIndex];
  return text;
}

bool RunAppWithSource(DWORD appId, const std::u16string& pushParameter, DWORD sourceIndex) {
  ZCRunApp(appId, LaunchTextWithSource(pushParameter, sourceIndex).c_str());
  return true;
}

SingletonRegistry& SingletonRegistry::Instance() {
  static SingletonRegistry registry;
  return registry;
}

SingletonRegistry::~SingletonRegistry() { Shutdown(); }

void SingletonRegistry::Add(int priority, std::function<void()> uninitialise, std::function<void()> destroy) {
  // Stops at the first higher priority, so the list stays ascending and equal priorities keep the
  // order they were added in.
  auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.priority > priority; });
  entries_.insert(at, Entry{priority, std::move(uninitialise), std::move(destroy)});
}

void SingletonRegistry::Shutdown() {
  shuttingDown_ = true;
  // The callbacks run from a local list, so an Add made by one of them cannot invalidate the
  // loops.
  std::vector<Entry> entries = std::move(entries_);
  entries_.clear();
  for (Entry& e : entries) e.uninitialise();
  for (Entry& e : entries) e.destroy();
  shuttingDown_ = false;
}

template <class Block, class FillFunction>
Block* PlatformBlockLoader<Block, FillFunction>::Get() {
  if (block_) return block_;
  void* library = LoadPlatformLibrary(libraryPath_);
  if (!library) return nullptr;
  auto fill = reinterpret_cast<FillFunction>(FindPlatformExport(library, exportName_));
  if (!fill) {
    // Gives the handle back, since the next Get loads the library again. On success it stays
    // loaded, because the block's entries are functions inside it.
    UnloadPlatformLibrary(library);
    return nullptr;
  }
  block_ = new Block{};
  fill(block_);
  return block_;
}

zelvo_datacenter_wrapper::zelvo_datacenter_wrapper()
    : PlatformBlockWrapper(gDataCenterPath, PlatformExportNames::kZelvoDataCenter) {}

zelvo_engine_wrapper::zelvo_engine_wrapper() : PlatformBlockWrapper(gEnginePath, PlatformExportNames::kGetZelvoEngine) {}

// Get is defined in this source file, so each pair of types used elsewhere must be instantiated
// here to link.
template class PlatformBlockLoader<DataCenterBlock, ZelvoDataCenterFunction>;
template class PlatformBlockLoader<EngineBlock, GetZelvoEngineFunction>;
