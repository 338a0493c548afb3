// What every kind of row does the same way: open an app's detail page, open a
// message's web link, and make the framework elements a row draws with.
#pragma once

#include <string>
#include <vector>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/gf/GFMake.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/libs/DeskAideApi.h>

// The platform app that shows an app's detail page.
inline constexpr DWORD kAppDetailPageApp = 200000006;

// Launches the detail page of appId, naming the start source by its index
// (no source from 15 on).
void OpenAppDetail(DWORD appId, DWORD sourceIndex);
// The launch text OpenAppDetail hands the platform core.
std::u16string AppDetailLaunchText(DWORD appId, DWORD sourceIndex);

// The platform app that shows a friend's page.
inline constexpr DWORD kFriendPageApp = 200000020;

// The launch text of a friend's page: the friend detail word as the 32-bit
// number it is.
std::u16string FriendPageLaunchText(DWORD friendDetailWord);
// Asks the host to open the friend's page (no one waits for the answer), then
// reports it.
void OpenFriendPage(DWORD friendDetailWord);

// The screen rectangle the install animation flies from: the app's image of a
// row whose screen rectangle is `screen`.
RECT FlyInRect(const RECT& screen, const RECT& appImage);

namespace WebPageOption {
inline constexpr DWORD kSignIn = 1;  // "UIN" and "KEY", for the platform's own hosts only
inline constexpr DWORD kNothing = 2;
inline constexpr DWORD kLanguage = 4;  // "LANG"
inline constexpr DWORD kAll = kSignIn | kNothing | kLanguage;
}  // namespace WebPageOption

// The URL OpenWebPage would open, or empty when the link is refused: an empty
// link is "about:blank"; anything but http and https is refused. The sign-in
// parameters go only to hosts the platform names as its own, since the key
// would otherwise reach whatever site a message links to.
std::u16string WebPageUrl(const std::u16string& url, DWORD options);
// Opens WebPageUrl in the default browser; false when refused or when no
// browser could be started, which the user is told in a message box over
// owner ("MSG_CENTER_NO_BROWSER_TEXT").
bool OpenWebPage(const std::u16string& url, DWORD options, DeskAideApi::OwnerWindow owner = 0);

// The host of an http or https URL, lower-cased; empty for anything else.
std::string UrlHost(const std::u16string& url);
// The platform's own web hosts, from the package's "web-hosts" element.
std::vector<std::string> PlatformWebHosts();
bool IsPlatformWebHost(const std::string& host);

ComPtr<IGFElement> MakeGFElementOf(REFCLSID clsid);
// The element of that name under `under` (itself excluded), or empty.
ComPtr<IGFElement> FindNamedElement(IGFElement* under, const char16_t* name);
// Builds the package's markup definition `name` under `parent` (null: a
// window); empty when it cannot be built. The platform names the package's
// markup folder; where it has not (a bare platform root), the package's own
// copy is the same file.
ComPtr<IGFElement> CreateFromPackageMarkup(const char16_t* name, IGFElement* parent);
// Gives the element the whole client area of its parent, whatever size its
// markup has.
void FillParent(IGFElement* element, IGFElement* parent);
ComPtr<IGFControl> MakeGFControlOf(REFCLSID clsid);

// A row's picture, stretched to its rectangle; the file may come later.
ComPtr<IGFElement> MakeRowPicture(const std::u16string& path);
// A row's text element in that format (GF_DT_* bits) and weight.
ComPtr<IGFElement> MakeRowText(DWORD format, LONG weight = 400);

// The size a text element wants for its text: without limits, or within a
// width (no height limit).
SIZE MeasureText(IGFElement* text, LONG maxWidth = -1);

// The text the string bundle holds for the key.
std::u16string BundleText(const char16_t* key);
