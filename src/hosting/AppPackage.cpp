/*
 * Loads the app's package and builds the paths and text keys that depend on it. LoadPackage runs
 * four steps in a fixed order: ReadConfiguration fills the shared configuration tree and the
 * package folder, and the three steps after it take their settings from that tree through
 * FirstChildOf. A failed step stops the rest but does not undo the earlier ones. The text
 * functions use only the fixed "platform" bundle name, not the configuration tree.
 */
#include "hosting/AppPackage.h"

#include <iterator>
#include <vector>

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVI18N.h>
#include <zelvo/groundwork/KVStringBundle.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "hosting/DiagnosticLog.h"

namespace {

constexpr char16_t kPlatformBundle[] = u"platform";
constexpr char16_t kAppFolderName[] = u"messagecenter";
constexpr char16_t kOSRoot[] = u"OSRoot:";
constexpr char16_t kReadConfigFailed[] = u"AddPlugin时装载tpc配置文错误. tpc=%s";

// Process-wide; replaced or refilled at each load and kept until unload.
std::u16string gPackageFolder;
// One tree serves the whole process: it is created at the first load, and later loads read into
// the same object.
ComPtr<IKVData>& ConfigurationTree() {
  static ComPtr<IKVData> tree;
  return tree;
}

void LogReadFailure(int line, const std::u16string& file) {
  AppLog(2, u"Assert", u"file", line, u"func", kReadConfigFailed, file);
}

bool ReadConfiguration(const std::u16string& path) {
  const std::u16string tree = path + u".kvd";
  // Either file is enough: a package may have only the tree file, only the XML, or both.
  if (!FS::IsFileExist((kOSRoot + path).c_str()) && !FS::IsFileExist((kOSRoot + tree).c_str())) return false;

  // Later steps append "Bundle" to this folder with no separator between, so it has to end in one.
  gPackageFolder = Util::FS::GetParentDir(path.c_str()).Str();
  if (gPackageFolder.empty()) return false;

  ComPtr<IKVData>& configuration = ConfigurationTree();
  if (!configuration && FAILED(Util::Data::CreateKVData(configuration.Put()))) return false;

  ComPtr<IKVFile> file;
  if (SUCCEEDED(FS::CreateFileW((kOSRoot + tree).c_str(), FS::kOpenRead, file.Put())) && file) {
    ComPtr<IKVBuffer> bytes;
    file->ReadAll(bytes.Put());
    const BYTE* data = bytes ? bytes->GetData() : nullptr;
    const std::size_t length = bytes ? bytes->GetLength() : 0;
    // Once the tree file has opened, its result is final: bad content fails the load and does not
    // fall back to the XML. A missing buffer is passed on as null with length 0.
    if (FAILED(configuration->LoadFromBuffer(data, length))) {
      LogReadFailure(87, tree);
      return false;
    }
    return true;
  }

  CKVStringW rootName;
  // Parsing alone is not enough; XML with another root element is refused as well.
  if (FAILED(Util::Convert::ConvertXMLToKVData(path.c_str(), configuration.Get(), &rootName)) ||
      rootName != u"tpc") {
    LogReadFailure(97, path);
    return false;
  }
  return true;
}

// The first child of the element `name` of the configuration.
ComPtr<IKVData> FirstChildOf(const char16_t* name) {
  // The settings sit one level down, in the element's first child. A missing element or child
  // gives an empty pointer, which each caller treats as a failed step.
  ComPtr<IKVData> element, child;
  IKVData* configuration = ConfigurationTree().Get();
  if (!configuration || FAILED(configuration->FindChild(name, element.Put())) || !element) return {};
  if (FAILED(element->GetChildAt(0, child.Put()))) return {};
  return child;
}

bool RegisterBundleFileSystem() {
  ComPtr<IKVData> app = FirstChildOf(u"app");
  if (!app) return false;
  const std::u16string name = app->GetStringOr(u"name").Str() + u":";
  const std::u16string root = gPackageFolder + u"Bundle";
  // Every Run loads the package again, so the registration of the previous load is removed before
  // the name is added anew.
  FS::RemoveFileSystem(name.c_str());
  FS::AddFileSystem(0, root.c_str(), name.c_str(), 1, 0, 1);
  return true;
}

bool ConfigureTranslations() {
  ComPtr<IKVData> i18n = FirstChildOf(u"i18n-config");
  if (!i18n) return false;
  const std::u16string path = i18n->GetStringOr(u"path").Str();
  // A configured path gets no separator added, so it must bring its own: "D:\lang\" gives
  // "D:\lang\I18N\". Without one, the translations come from the Bundle folder.
  const std::u16string folder = path.empty() ? gPackageFolder + u"Bundle" + u"\\I18N\\" : path + u"I18N\\";
  return KVI18N::SetConfigByKVData(kPlatformBundle, folder.c_str(), i18n.Get()) != 0;
}

bool ConfigureUserInterface() {
  ComPtr<IKVData> ui = FirstChildOf(u"gf-config");
  if (!ui) return false;
  ComPtr<IGFConfig> config;
  IKVPlatformCore* core = Util::Core::GetPlatformCore();
  if (!core || FAILED(core->CreateObject(CLSID_GFConfig, IIDOf<IGFConfig>(), config.PutVoid())) || !config) {
    return false;
  }
  return SUCCEEDED(config->SetConfig(gPackageFolder.c_str(), ui.Get()));
}

}  // namespace

std::u16string JoinPath(const std::u16string& first, const std::u16string& second) {
  std::u16string joined = first;
  // An empty first part gets no separator, which would otherwise turn a relative second part into
  // a rooted path.
  if (!joined.empty() && joined.back() != u'\\' && joined.back() != u'/') joined += u'\\';
  joined += second;

  // Decides what a ".." with nothing left to remove does. Rooted, it is dropped: "\a" and
  // "..\..\b" give "\b". Relative, it is kept: "a" and "..\..\b" give "..\b".
  const bool rooted = !joined.empty() && (joined[0] == u'\\' || joined[0] == u'/');
  std::vector<std::u16string> steps;
  std::u16string step;
  auto endStep = [&] {
    if (step == u"..") {
      if (!steps.empty() && steps.back() != u"..") {
        steps.pop_back();
      } else if (!rooted) {
        steps.push_back(step);
      }
    } else if (!step.empty() && step != u".") {
      steps.push_back(step);
    }
    step.clear();
  };
  for (char16_t c : joined) {
    if (c == u'\\' || c == u'/') {
      endStep();
    } else {
      step += c;
    }
  }
  // The last step has no separator after it to end it, so it is closed here.
  endStep();

  std::u16string out = rooted ? u"\\" : u"";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) out += u'\\';
    out += steps[i];
  }
  return out;
}

bool LoadPackage(const std::u16string& path) {
  return ReadConfiguration(path) && RegisterBundleFileSystem() && ConfigureTranslations() && ConfigureUserInterface();
}

std::u16string PackageFolder() { return gPackageFolder; }

std::u16string AppName() { return kAppFolderName; }
const std::u16string& ResourceRoot() {
  static const std::u16string root = std::u16string(kPlatformBundle) + u"res:apps\\" + kAppFolderName + u"\\";
  return root;
}

const std::u16string& MarkupRoot() {
  static const std::u16string root = std::u16string(kPlatformBundle) + u"xtml:apps\\" + kAppFolderName + u"\\";
  return root;
}

namespace {

// "platform:" + key, in one buffer kept for the thread: a window asks for its
// texts one after another, and the bundle reads the key only while it looks.
const char16_t* PlatformKey(const std::u16string& key) {
  // The array's size counts its terminator, 8 letters and 1, which equals the length of
  // "platform:".
  constexpr std::size_t kPrefix = std::size(kPlatformBundle);  // the name and the colon
  thread_local std::u16string full = std::u16string(kPlatformBundle) + u":";
  // Cuts off the previous key but keeps the prefix. The pointer returned earlier on this thread is
  // no longer valid after this, so callers use it at once and do not store it.
  full.resize(kPrefix);
  full += key;
  return full.c_str();
}

}  // namespace

std::u16string LoadText(const std::u16string& key) {
  return KVStringBundle::LoadStringW(PlatformKey(key)).Str();
}

std::u16string LoadPluralText(const std::u16string& key, long long count) {
  return KVStringBundle::LoadPluralStringW(PlatformKey(key), count).Str();
}
