// The exported functions and the class factory, registered with the platform
// core object when the library loads.
#include <map>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>

#include "Backend.h"
#include "ElementKinds.h"
#include "Font.h"
#include "Loop.h"
#include "Objects.h"
#include "SlideAnimation.h"
#include "Window.h"

#include <zelvo/groundwork/PlatformCore.h>

namespace gf {
namespace {

// A local static is built on first use, so g_registration can call this while the library is
// loading. MakeObject and Registration both read the table, so an element class added here can be
// created and is registered too.
const std::map<CLSID, Kind>& ElementClasses() {
  static const std::map<CLSID, Kind> classes = {
      {CLSID_GFGenericControl, Kind::GenericControl},
      {CLSID_GFFrame, Kind::Frame},
      {CLSID_GFStack, Kind::Stack},
      {CLSID_GFText, Kind::Text},
      {CLSID_GFTextLine, Kind::TextLine},
      {CLSID_GFButton, Kind::Button},
      {CLSID_GFTabButton, Kind::TabButton},
      {CLSID_GFTabPanel, Kind::TabPanel},
      {CLSID_GFImage, Kind::Image},
      {CLSID_GFPicture, Kind::Picture},
      {CLSID_GFAnimation, Kind::Animation},
      {CLSID_GFWindow, Kind::Window},
      {CLSID_GFPopupWindow, Kind::PopupWindow},
  };
  return classes;
}

// The classes tested one by one here are listed again in Registration; a new one that is not an
// element needs both places. An unknown id gives null.
ComPtr<IUnknown> MakeObject(const CLSID& clsid) {
  auto it = ElementClasses().find(clsid);
  if (it != ElementClasses().end())
    return ComPtr<IUnknown>(static_cast<IGFElement*>(MakeElement(it->second).Get()));
  if (clsid == CLSID_GFFont) return ComPtr<IUnknown>(MakeFont(FontDesc{}).Get());
  if (clsid == CLSID_GFSlideAnimation) return ComPtr<IUnknown>(MakeSlideAnimation().Get());
  if (clsid == CLSID_GFConfig) return ComPtr<IUnknown>(MakeConfig().Get());
  if (clsid == CLSID_GFDesktop) return ComPtr<IUnknown>(MakeDesktop().Get());
  return nullptr;
}

// QueryInterface takes the caller's reference and made gives up its own on return, so an object
// that lacks the requested interface is released again.
HRESULT Factory(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<IUnknown> made = MakeObject(clsid);
  if (!made) return static_cast<HRESULT>(0x80040154u);  // class not registered
  return made->QueryInterface(iid, object);
}

struct Registration {
  Registration() {
    IKVPlatformCore* core = Util::Core::GetPlatformCore();
    // Without a core nothing is registered, but GFCreateObject still works, because it reaches
    // Factory directly.
    if (!core) return;
    for (auto& [clsid, kind] : ElementClasses()) core->RegisterClassFactory(clsid, &Factory);
    for (const CLSID* c : {&CLSID_GFFont, &CLSID_GFSlideAnimation, &CLSID_GFConfig, &CLSID_GFDesktop})
      core->RegisterClassFactory(*c, &Factory);
  }
} g_registration;

}  // namespace

HRESULT CreateObjectByClassId(const CLSID& clsid, const IID& iid, void** object) {
  return Factory(clsid, iid, object);
}

}  // namespace gf

extern "C" {

// Both ids are checked here because they are turned into references; a null object pointer is
// caught in Factory.
GF_EXPORT HRESULT GFCreateObject(const CLSID* clsid, const IID* iid, void** object) {
  if (!clsid || !iid) return E_POINTER;
  return gf::CreateObjectByClassId(*clsid, *iid, object);
}

GF_EXPORT HRESULT RawCreateGFElementByXtml(LPCWSTR reference, IGFElement* parent, IGFElement** element) {
  return gf::CreateElementFromReference(reference, parent, element);
}

GF_EXPORT HRESULT RawInitGFElementByXtml(LPCWSTR reference, IGFElement* element, IGFElement* parent) {
  return gf::InitElementFromReference(reference, element, parent);
}

GF_EXPORT void GFSetFixedMetrics(LONG charWidth, LONG lineHeight) {
  gf::TextEngine::SetFixedMetrics(charWidth, lineHeight);
}

// A null name gives the same error as one that ChooseBackend turns down.
GF_EXPORT HRESULT GFSetBackend(const char* name) {
  return name && gf::ChooseBackend(name) ? S_OK : E_INVALIDARG;
}

// Feeds a pointer event to the window's own handlers, with the position in screen coordinates. The
// wheel value counts only for GFMSG_WHEEL, and GFMSG_MOUSELEAVE ignores the position.
GF_EXPORT HRESULT GFInjectPointer(IGFWin* window, DWORD msg, LONG screenX, LONG screenY, LONG wheel) {
  gf::Element* e = gf::Element::FromInterface(window);
  // Besides unknown interfaces, this turns away elements that are not windows and windows already
  // destroyed, before their window state is used.
  if (!e || !e->IsWindowKind() || e->destroyed()) return E_INVALIDARG;
  gf::WindowState* w = e->window();
  POINT p{screenX, screenY};
  switch (msg) {
    case GFMSG_MOUSEMOVE:
      w->PointerMove(p);
      return S_OK;
    case GFMSG_LBUTTONDOWN:
      w->PointerDown(p);
      return S_OK;
    case GFMSG_LBUTTONUP:
      w->PointerUp(p);
      return S_OK;
    case GFMSG_WHEEL:
      w->Wheel(p, wheel);
      return S_OK;
    case GFMSG_MOUSELEAVE:
      w->PointerLeave();
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

GF_EXPORT HRESULT GFInjectKey(IGFWin* window, DWORD key, DWORD mods) {
  gf::Element* e = gf::Element::FromInterface(window);
  if (!e || !e->IsWindowKind() || e->destroyed()) return E_INVALIDARG;
  e->window()->Key(key, mods);
  return S_OK;
}

GF_EXPORT void GFSetDisplayResizeHandler(GFDisplayResizeHandler handler, void* context) {
  gf::SetDisplayResizeHandler(handler, context);
}

GF_EXPORT void GFInjectDisplayResize(LONG width, LONG height) {
  gf::DisplayResized(width, height);
}

// Returns S_FALSE and a null element when nothing has the focus. On S_OK the caller owns a
// reference and must release it.
GF_EXPORT HRESULT GFGetFocus(IGFWin* window, IGFElement** focused) {
  if (!focused) return E_POINTER;
  *focused = nullptr;
  gf::Element* e = gf::Element::FromInterface(window);
  if (!e || !e->IsWindowKind() || e->destroyed()) return E_INVALIDARG;
  gf::Element* f = e->window()->focused();
  if (!f) return S_FALSE;
  *focused = f->Public();
  (*focused)->AddRef();
  return S_OK;
}

GF_EXPORT HRESULT GFSetFocus(IGFElement* element) {
  gf::Element* e = gf::Element::FromInterface(element);
  gf::Element* w = e ? e->WindowElement() : nullptr;
  // A null element also leaves w null, so the first test keeps TakesFocus from being called on it.
  // An element outside a window is refused as well.
  if (!w || !e->TakesFocus()) return E_INVALIDARG;
  w->window()->SetFocus(e, true);
  return S_OK;
}

// Returns the number of live windows, which may exceed what was written: with three windows and a
// capacity of 2, two are stored and 3 is returned. Passing null for windows just counts them.
GF_EXPORT DWORD GFGetWindows(IGFWin** windows, DWORD capacity) {
  DWORD count = 0;
  for (const ComPtr<gf::Element>& e : gf::WindowState::All()) {
    if (e->destroyed()) continue;
    ComPtr<IGFWin> window;
    e->QueryInterface(IIDOf<IGFWin>(), window.PutVoid());
    if (!window) continue;
    // Detach hands the reference to the caller, who must release each window received; a window
    // that is only counted is released here.
    if (windows && count < capacity) windows[count] = window.Detach();
    ++count;
  }
  return count;
}

GF_EXPORT void GFPaintPending() {
  gf::WindowState::PaintAllPending();
}

GF_EXPORT void GFDropCaches() {
  gf::Image::ClearCache();
  gf::TextEngine::ClearLayouts();
  gf::DropButtonFaceMasks();
}

GF_EXPORT void GFRunPending() {
  gf::Loop::Get().RunPending();
}

// The pointer leads into the string that cursor() gives and is not a copy for the caller to free.
GF_EXPORT const char* GFGetCursor(IGFElement* element) {
  gf::Element* e = gf::Element::FromInterface(element);
  return e ? e->cursor().c_str() : nullptr;
}

// An empty tooltip comes back as an empty string, so null means only that there was no element.
GF_EXPORT LPCWSTR GFGetTooltip(IGFElement* element) {
  gf::Element* e = gf::Element::FromInterface(element);
  return e ? e->tooltip().c_str() : nullptr;
}
}
