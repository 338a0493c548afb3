#include "lists/RowActions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/KVI18N.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/groundwork/UrlBase.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "host/DesktopHelper.h"
#include "host/HostApi.h"
#include "host/PlatformAccess.h"
#include "host/UsageReports.h"
#include "hosting/AppPackage.h"

namespace {

constexpr char16_t kBlankPage[] = u"about:blank";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

DWORD AccountNumber() {
  auto read = zelvo_engine_wrapper::Instance()->Entry<AccountNumberFunction>(EngineEntry::kAccountNumber);
  return read ? read() : 0;
}

// The key as lowercase hexadecimal, two digits a byte. The buffer is wiped
// before it goes, so that the key lives on only in the URL handed to the
// browser.
std::u16string WebSignInKeyHex() {
  auto read = zelvo_engine_wrapper::Instance()->Entry<WebSignInKeyFunction>(EngineEntry::kWebSignInKey);
  if (!read) return {};
  const DWORD size = read(nullptr, 0);
  if (size == 0 || size > 4096) return {};
  std::vector<BYTE> key(size);
  if (read(key.data(), size) != size) return {};
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string hex;
  for (BYTE b : key) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  std::fill(key.begin(), key.end(), BYTE{0});
  return hex;
}

}  // namespace

std::u16string AppDetailLaunchText(DWORD appId, DWORD sourceIndex) {
  if (sourceIndex >= kStartSources.size()) return KVFormatW(u"zelvo_appid=%u", appId);
  return KVFormatW(u"zelvo_appid=%u&startSource=%s", appId, kStartSources[sourceIndex]);
}

void OpenAppDetail(DWORD appId, DWORD sourceIndex) {
  ZCRunApp(kAppDetailPageApp, AppDetailLaunchText(appId, sourceIndex).c_str());
}

std::u16string FriendPageLaunchText(DWORD friendDetailWord) {
  return KVFormatW(u"zelvo_appstoreparam=%lu", static_cast<unsigned long>(friendDetailWord));
}

void OpenFriendPage(DWORD friendDetailWord) {
  HostApi::RunApp(kFriendPageApp, FriendPageLaunchText(friendDetailWord).c_str(), nullptr, nullptr, kSelfCaller);
  UsageReports::ButtonReport(UsageReports::kFriendPageOpened);
}

RECT FlyInRect(const RECT& screen, const RECT& appImage) {
  return RECT{screen.left + appImage.left, screen.top + appImage.top, screen.left + appImage.right,
              screen.top + appImage.bottom};
}

std::string UrlHost(const std::u16string& url) {
  const std::string text = Util::Convert::Utf16ToUtf8(url);
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return {};
  const std::string scheme = Lower(text.substr(0, colon));
  if (scheme != "http" && scheme != "https") return {};
  if (text.compare(colon + 1, 2, "//") != 0) return {};
  const std::size_t start = colon + 3;
  // Browsers end the authority at a backslash too.
  const std::size_t end = text.find_first_of("/?#\\", start);
  std::string authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    return close == std::string::npos ? std::string() : Lower(authority.substr(0, close + 1));
  }
  if (const std::size_t port = authority.find(':'); port != std::string::npos) authority.erase(port);
  if (!authority.empty() && authority.back() == '.') authority.pop_back();
  return Lower(authority);
}

namespace {

// The platform's list, from the engine; nothing when the engine has no such entry.
std::optional<std::vector<std::string>> EngineWebHosts() {
  auto hosts = zelvo_engine_wrapper::Instance()->Entry<WebHostsFunction>(EngineEntry::kWebHosts);
  if (!hosts) return std::nullopt;
  const DWORD size = hosts(nullptr, 0);
  std::vector<std::string> list;
  if (size == 0 || size > 65536) return list;
  std::string text(size, '\0');
  if (hosts(text.data(), size) != size) return list;
  text.resize(strnlen(text.data(), text.size()));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string host = Lower(text.substr(start, end - start));
    if (!host.empty()) list.push_back(host);
    start = end + 1;
  }
  return list;
}

}  // namespace

std::vector<std::string> PlatformWebHosts() {
  // The platform's world holds the list; a root whose engine cannot give it
  // falls back to the hosts the package names.
  if (std::optional<std::vector<std::string>> fromEngine = EngineWebHosts()) return *fromEngine;
  std::vector<std::string> hosts;
  ComPtr<IKVData> tree, list;
  if (FAILED(Util::Data::CreateKVData(tree.Put())) || !tree) return hosts;
  const std::u16string package = PackageFolder() + u"app.tpc";
  if (PackageFolder().empty() || FAILED(Util::Convert::ConvertXMLToKVData(package.c_str(), tree.Get()))) {
    return hosts;
  }
  if (FAILED(tree->FindChild(u"web-hosts", list.Put())) || !list) return hosts;
  for (DWORD i = 0; i < list->GetChildCount(); ++i) {
    ComPtr<IKVData> item;
    if (FAILED(list->GetChildAt(i, item.Put())) || !item) continue;
    const std::string host = Lower(Util::Convert::Utf16ToUtf8(item->GetStringOr(u"host").Str()));
    if (!host.empty()) hosts.push_back(host);
  }
  return hosts;
}

bool IsPlatformWebHost(const std::string& host) {
  if (host.empty()) return false;
  const std::vector<std::string> hosts = PlatformWebHosts();
  return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

std::u16string WebPageUrl(const std::u16string& url, DWORD options) {
  if (url.empty()) return kBlankPage;
  const std::string host = UrlHost(url);
  if (host.empty()) return {};
  Util::UrlBase::CFormatUrl builder(url.c_str());
  // Without the engine (or its entry) there is no account and no key to add.
  if ((options & WebPageOption::kSignIn) && IsPlatformWebHost(host)) {
    if (zelvo_engine_wrapper::Instance()->Entry<AccountNumberFunction>(EngineEntry::kAccountNumber)) {
      builder.AddParamFormat(u"UIN", u"%lu", static_cast<unsigned long>(AccountNumber()));
    }
    if (zelvo_engine_wrapper::Instance()->Entry<WebSignInKeyFunction>(EngineEntry::kWebSignInKey)) {
      builder.AddParam(u"KEY", WebSignInKeyHex().c_str());
    }
  }
  if (options & WebPageOption::kLanguage) {
    builder.AddParamFormat(u"LANG", u"%lu", static_cast<unsigned long>(KVI18N::GetLCID()));
  }
  return builder.GetUrl().Str();
}

bool OpenWebPage(const std::u16string& url, DWORD options, DeskAideApi::OwnerWindow owner) {
  const std::u16string target = WebPageUrl(url, options);
  if (target.empty()) return false;
  if (Util::UrlBase::OpenUrlWithDefBrowser(target.c_str()) != 0) return true;
  // A click that opens nothing would look like a broken link.
  DesktopHelper::ZDMessageBox(owner, Util::Convert::Utf16ToUtf8(BundleText(u"MSG_CENTER_NO_BROWSER_TEXT")).c_str(),
                              Util::Convert::Utf16ToUtf8(BundleText(u"MSG_CENTER_HINT")).c_str(),
                              DesktopHelper::kStyleInformationOk);
  return false;
}

ComPtr<IGFElement> MakeGFElementOf(REFCLSID clsid) {
  return MakeGFElement<IGFElement>(clsid);
}
ComPtr<IGFElement> FindNamedElement(IGFElement* under, const char16_t* name) {
  ComPtr<IGFElement> found;
  if (under) under->FindChild(name, IIDOf<IGFElement>(), found.PutVoid());
  return found;
}

ComPtr<IGFElement> CreateFromPackageMarkup(const char16_t* name, IGFElement* parent) {
  for (const std::u16string& folder : {MarkupRoot(), u"OSRoot:" + PackageFolder() + u"Bundle\\Xtml\\"}) {
    const std::u16string reference = folder + u"MessageCenter.xml|" + name;
    ComPtr<IGFElement> root;
    if (SUCCEEDED(RawCreateGFElementByXtml(reference.c_str(), parent, root.Put())) && root) return root;
  }
  return {};
}

void FillParent(IGFElement* element, IGFElement* parent) {
  RECT client{};
  if (element && parent && SUCCEEDED(parent->GetClientRect(&client))) element->SetRect(&client);
}

ComPtr<IGFControl> MakeGFControlOf(REFCLSID clsid) {
  return MakeGFElement<IGFControl>(clsid);
}

ComPtr<IGFElement> MakeRowPicture(const std::u16string& path) {
  ComPtr<IGFElement> image = MakeGFElementOf(CLSID_GFImage);
  if (!image) return nullptr;
  image->SetDrawMode(GF_IMAGE_STRETCH);
  if (!path.empty()) image->SetImageFile(path.c_str());
  return image;
}

ComPtr<IGFElement> MakeRowText(DWORD format, LONG weight) {
  ComPtr<IGFElement> text = MakeGFElementOf(CLSID_GFText);
  if (!text) return nullptr;
  text->SetTextFormat(format);
  if (weight != 400) text->SetFontWeight(weight);
  return text;
}

SIZE MeasureText(IGFElement* text, LONG maxWidth) {
  SIZE size{maxWidth, -1};
  ComPtr<IGFCalcSizeSupporter> calc;
  if (!text || FAILED(text->QueryInterface(IIDOf<IGFCalcSizeSupporter>(), calc.PutVoid())) || !calc ||
      FAILED(calc->CalcSize(&size))) {
    return SIZE{0, 0};
  }
  return size;
}

std::u16string BundleText(const char16_t* key) {
  return LoadText(key);
}
