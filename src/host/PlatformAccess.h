// The platform outside the host: the bin folder, the platform core that starts
// apps, and the data center and engine, each a library in the bin folder kept
// in a process-wide wrapper.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/libs/PlatformBlocks.h>

// The platform's bin folder, ending in a backslash, from "ZelvoBinPath": "/"
// turned into "\", one "\" appended, then each "\\" made one (searching on one
// character after each replacement, so a run of three leaves two).
std::u16string BinPath();

// Where an app was started from, by index.
inline constexpr std::array<const char16_t*, 15> kStartSources = {
    u"app_screen",         u"button_addin",      u"guide_screen_category", u"guide_screen_friend",
    u"guide_screen_recent", u"navigate_screen",   u"global_search",         u"tray",
    u"vv_entrance",        u"msg_center_dynamic", u"msg_center_share",      u"msg_center_myshare",
    u"msg_center_system",  u"web_page",          u"weblink",
};

namespace StartSource {
inline constexpr DWORD kDynamic = 9;
inline constexpr DWORD kShare = 10;
inline constexpr DWORD kMyShare = 11;
inline constexpr DWORD kSystem = 12;
}  // namespace StartSource

// The platform core's launch; 0 when its library or export cannot be had.
DWORD ZCRunApp(DWORD appId, const WCHAR* launchText);

// The launch text "mode=app", "&pushParam=" and the parameter as it stands when
// there is one, "&startSource=" and the source's name when the index names one.
std::u16string LaunchTextWithSource(const std::u16string& pushParameter, DWORD sourceIndex);
// Starts the app with that launch text; true whatever the platform core answers.
bool RunAppWithSource(DWORD appId, const std::u16string& pushParameter, DWORD sourceIndex);

// Destroys the platform wrappers in order of priority when the library unloads:
// every uninitialise first, then every destroy.
class SingletonRegistry {
 public:
  static SingletonRegistry& Instance();
  ~SingletonRegistry();

  void Add(int priority, std::function<void()> uninitialise, std::function<void()> destroy);
  // Uninitialises and destroys every entry now, in list order.
  void Shutdown();
  bool ShuttingDown() const { return shuttingDown_; }

 private:
  struct Entry {
    int priority;
    std::function<void()> uninitialise;
    std::function<void()> destroy;
  };
  std::vector<Entry> entries_;
  bool shuttingDown_ = false;
};

// The base of a process-wide wrapper: made on the first request, registered with
// the registry, destroyed by it. Declaration order is the documented slot order.
template <class T>
class Singlton {
 public:
  virtual void Initialize() {}
  virtual void Uninitialize() {}
  virtual int Priority() { return 0; }
  virtual void Register() {
    SingletonRegistry::Instance().Add(
        Priority(), [] { if (instance_) instance_->Uninitialize(); },
        [] {
          delete instance_;
          instance_ = nullptr;
        });
  }
  virtual ~Singlton() = default;

  static T* Instance() {
    if (instance_) return instance_;
    instance_ = new T();
    instance_->Register();
    instance_->Initialize();
    return instance_;
  }
  static bool Exists() { return instance_ != nullptr; }

 private:
  static inline T* instance_ = nullptr;
};

// A library in the bin folder whose one export fills a block of function entries.
template <class Block, class FillFunction>
class PlatformBlockLoader {
 public:
  PlatformBlockLoader(std::u16string libraryPath, const char* exportName)
      : libraryPath_(std::move(libraryPath)), exportName_(exportName) {}
  ~PlatformBlockLoader() { delete block_; }

  // The block, loading it on first use; null (and tried again next time) when
  // the library or its export is missing.
  Block* Get();
  const std::u16string& LibraryPath() const { return libraryPath_; }

 private:
  std::u16string libraryPath_;
  const char* exportName_;
  Block* block_ = nullptr;
};

// A process-wide wrapper of one such library; entries are read by number.
template <class Derived, class Block, class FillFunction>
class PlatformBlockWrapper : public Singlton<Derived> {
 public:
  // An entry of the block as its function type; null when there is none.
  template <class F>
  F Entry(int index) {
    Block* block = loader_.Get();
    return block ? reinterpret_cast<F>(block->entries[index]) : nullptr;
  }

 protected:
  PlatformBlockWrapper(const std::u16string& libraryPath, const char* exportName)
      : loader_(libraryPath, exportName) {}
  PlatformBlockLoader<Block, FillFunction> loader_;
};

class zelvo_datacenter_wrapper
    : public PlatformBlockWrapper<zelvo_datacenter_wrapper, DataCenterBlock, ZelvoDataCenterFunction> {
 public:
  DataCenterBlock* GetDataCenter() { return loader_.Get(); }

 private:
  friend class Singlton<zelvo_datacenter_wrapper>;
  zelvo_datacenter_wrapper();
};

class zelvo_engine_wrapper : public PlatformBlockWrapper<zelvo_engine_wrapper, EngineBlock, GetZelvoEngineFunction> {
 public:
  EngineBlock* GetEngine() { return loader_.Get(); }

 private:
  friend class Singlton<zelvo_engine_wrapper>;
  zelvo_engine_wrapper();
};

// The two library paths as they were built when the app was loaded.
const std::u16string& DataCenterLibraryPath();
const std::u16string& EngineLibraryPath();
