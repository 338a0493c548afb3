// Making framework elements in code: an element of a class through the platform
// core object, and a single text line placed in a parent.
#pragma once

#include <string>

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/gf/GFMessages.h>
#include <zelvo/groundwork/PlatformCore.h>

// A framework element of a class answering I, or empty.
template <class I>
ComPtr<I> MakeGFElement(REFCLSID clsid) {
  ComPtr<I> element;
  IKVPlatformCore* core = Util::Core::GetPlatformCore();
  if (!core || FAILED(core->CreateObject(clsid, IIDOf<I>(), element.PutVoid()))) return {};
  return element;
}

// A shown line of text in `parent` at `rect`: one line, vertically centred,
// cut with an ellipsis.
inline ComPtr<IGFElement> AddGFTextLine(IGFElement* parent, const std::u16string& text, const RECT& rect,
                                        DWORD argb, LONG weight) {
  ComPtr<IGFElement> line = MakeGFElement<IGFElement>(CLSID_GFText);
  if (!line) return {};
  line->Create(parent, 0);
  line->SetRect(&rect);
  line->SetText(text.c_str());
  line->SetTextColor(argb);
  line->SetFontWeight(weight);
  line->SetTextFormat(GF_DT_SINGLELINE | GF_DT_END_ELLIPSIS | GF_DT_VCENTER | GF_DT_NOPREFIX);
  line->Show(GF_SW_SHOW);
  return line;
}

// Holds an element's layout for the scope: the children it gains, loses or
// reorders meanwhile are laid out (and repainted) once, when the scope ends.
class GFUpdateScope {
 public:
  explicit GFUpdateScope(IGFElement* element) : element_(element) {
    if (element_) element_->BeginUpdate();
  }
  ~GFUpdateScope() {
    if (element_) element_->EndUpdate();
  }
  GFUpdateScope(const GFUpdateScope&) = delete;
  GFUpdateScope& operator=(const GFUpdateScope&) = delete;

 private:
  IGFElement* element_;
};
