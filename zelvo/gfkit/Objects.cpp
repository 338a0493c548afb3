// The objects made by class id that are not elements: the UI configuration and
// the desktop services.
#include "Objects.h"

#include <pugixml.hpp>

#include <zelvo/gf/GFClassIds.h>

#include "Backend.h"
#include "UiConfig.h"
#include "Utf.h"
#include "Window.h"
#include "Xtml.h"

#include <zelvo/groundwork/KVData.h>

namespace gf {
namespace {

// The foundation library's data tree as XML: node names are element names,
// named values are attributes, children stay children.
void TreeToXml(IKVData* data, pugi::xml_node out) {
  DWORD values = data->GetValueCount();
  for (DWORD i = 0; i < values; ++i) {
    CKVStringW name, value;
    // A value whose name or text cannot be read is left out, and the rest of the node still goes
    // over.
    if (FAILED(data->GetValueName(i, &name)) || FAILED(data->GetString(name.GetBuffer(), &value))) continue;
    out.append_attribute(ToUtf8(name.GetBuffer()).c_str()) = ToUtf8(value.GetBuffer()).c_str();
  }
  DWORD children = data->GetChildCount();
  for (DWORD i = 0; i < children; ++i) {
    ComPtr<IKVData> child;
    if (FAILED(data->GetChildAt(i, child.Put())) || !child) continue;
    CKVStringW name;
    child->GetName(&name);
    // The child's name is set first, then its own values and children are filled in by the same
    // walk, so the XML nests as deep as the data does.
    TreeToXml(child.Get(), out.append_child(ToUtf8(name.GetBuffer()).c_str()));
  }
}

// Replaces the shared UiConfig, from a data tree or from XML text. Both ways check their arguments
// before Clear, so a null pointer or an object without IKVData leaves the present configuration
// alone; after Clear, a load that fails returns E_FAIL and nothing here puts the old one back.
class Config : public ComObject<Config, IGFConfig> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    // The class id is accepted as an interface id too, and gives the same interface as asking for
    // IGFConfig.
    if (riid == CLSID_GFConfig) return ComObject::QueryInterface(IGFConfig::iid, object);
    return ComObject::QueryInterface(riid, object);
  }
  HRESULT SetConfig(LPCWSTR packageFolder, IUnknown* uiConfig) override {
    if (!packageFolder || !uiConfig) return E_POINTER;
    ComPtr<IKVData> data;
    if (FAILED(uiConfig->QueryInterface(IKVData::iid, data.PutVoid())) || !data) return E_NOINTERFACE;
    pugi::xml_document doc;
    // The data root's own name is not read: its values and children go under an element named gf,
    // which document_element returns below.
    TreeToXml(data.Get(), doc.append_child("gf"));
    UiConfig::Get().Clear();
    return UiConfig::Get().Load(ToUtf8(packageFolder), doc.document_element()) ? S_OK : E_FAIL;
  }
  HRESULT SetConfigXml(LPCWSTR packageFolder, const char* xmlText) override {
    if (!packageFolder || !xmlText) return E_POINTER;
    UiConfig::Get().Clear();
    return UiConfig::Get().LoadXmlText(ToUtf8(packageFolder), xmlText) ? S_OK : E_FAIL;
  }
};

// Window and cursor calls go to whichever backend is current; the XTML calls go to the two
// functions below, which check the arguments.
class Desktop : public ComObject<Desktop, IGFDesktop> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == CLSID_GFDesktop) return ComObject::QueryInterface(IGFDesktop::iid, object);
    return ComObject::QueryInterface(riid, object);
  }
  HRESULT CreateElementByXtml(LPCWSTR reference, IGFElement* parent, IGFElement** element) override {
    return CreateElementFromReference(reference, parent, element);
  }
  HRESULT InitElementByXtml(LPCWSTR reference, IGFElement* element, IGFElement* parent) override {
    return InitElementFromReference(reference, element, parent);
  }
  GFNativeWindow GetForegroundWindow() override { return CurrentBackend().Foreground(); }
  HRESULT SetForegroundWindow(GFNativeWindow window) override {
    CurrentBackend().SetForeground(window);
    return S_OK;
  }
  HRESULT GetCursorPos(POINT* point) override {
    if (!point) return E_POINTER;
    *point = CurrentBackend().CursorPos();
    return S_OK;
  }
  HRESULT DestroyNativeWindow(GFNativeWindow window) override {
    // Zero must not get as far as the loop, where it would match a window that has no owner.
    if (!window) return E_INVALIDARG;
    HRESULT hr = S_FALSE;
    for (auto& w : WindowState::All()) {
      // A popup is found by its own handle or by that of the hidden window that owns it. With no
      // match the result stays S_FALSE, which still counts as success.
      WindowState* s = w->window();
      if (s->native == window || s->owner == window) {
        w->Close();
        hr = S_OK;
      }
    }
    return hr;
  }
};

}  // namespace

HRESULT CreateElementFromReference(LPCWSTR reference, IGFElement* parent, IGFElement** element) {
  if (!reference || !element) return E_POINTER;
  *element = nullptr;
  ComPtr<Element> root;
  HRESULT hr = CreateFromXtml(reference, parent, &root);
  // The caller's pointer was set to null above, so it holds nothing stale after a failure.
  if (FAILED(hr)) return hr;
  *element = root->Public();
  (*element)->AddRef();
  // The reference added above is the caller's to release; root gives up its own on return.
  return S_OK;
}

HRESULT InitElementFromReference(LPCWSTR reference, IGFElement* element, IGFElement* parent) {
  if (!reference || !element) return E_POINTER;
  Element* e = Element::FromInterface(element);
  if (!e) return E_INVALIDARG;
  return InitFromXtml(reference, e, parent);
}

ComPtr<IGFConfig> MakeConfig() {
  return ComPtr<IGFConfig>::Attach(new Config);
}
ComPtr<IGFDesktop> MakeDesktop() {
  return ComPtr<IGFDesktop>::Attach(new Desktop);
}

}  // namespace gf
