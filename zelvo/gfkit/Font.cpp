#include "Font.h"

#include "Utf.h"
#include "platform/GFClassIds.h"

namespace gf {
namespace {

class Font : public ComObject<Font, IGFFont> {
 public:
  explicit Font(const FontSpec& spec) : spec_(spec), face_(ToUtf16(spec.face)) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == CLSID_GFFont) return ComObject::QueryInterface(IGFFont::iid, object);
    return ComObject::QueryInterface(riid, object);
  }
  HRESULT SetFontFace(LPCWSTR face) override {
    if (!face || !*face) return E_INVALIDARG;
    face_ = face;
    spec_.face = ToUtf8(face_);
    return S_OK;
  }
  HRESULT SetFontSize(float points) override {
    if (!(points > 0)) return E_INVALIDARG;
    spec_.size = points;
    return S_OK;
  }
  HRESULT SetFontWeight(LONG weight) override {
    if (weight <= 0 || weight > 1000) return E_INVALIDARG;
    spec_.weight = weight;
    return S_OK;
  }
  HRESULT SetItalic(BOOL italic) override {
    spec_.italic = italic != 0;
    return S_OK;
  }
  HRESULT SetUnderline(BOOL underline) override {
    spec_.underline = underline != 0;
    return S_OK;
  }
  HRESULT GetFontFace(LPCWSTR* face) override {
    if (!face) return E_POINTER;
    *face = face_.c_str();
    return S_OK;
  }
  float GetFontSize() override { return spec_.size; }
  LONG GetFontWeight() override { return spec_.weight; }
  BOOL IsItalic() override { return spec_.italic; }
  BOOL IsUnderline() override { return spec_.underline; }
  HRESULT Clone(IGFFont** copy) override {
    if (!copy) return E_POINTER;
    *copy = MakeFont(spec_).Detach();
    return S_OK;
  }

 private:
  FontSpec spec_;
  std::u16string face_;
};

}  // namespace

ComPtr<IGFFont> MakeFont(const FontSpec& spec) {
  return ComPtr<IGFFont>::Attach(new Font(spec));
}

FontSpec SpecOf(IGFFont* font) {
  FontSpec spec;
  LPCWSTR face = nullptr;
  if (SUCCEEDED(font->GetFontFace(&face)) && face && *face) spec.face = ToUtf8(face);
  spec.size = font->GetFontSize();
  spec.weight = font->GetFontWeight();
  spec.italic = font->IsItalic();
  spec.underline = font->IsUnderline();
  return spec;
}

}  // namespace gf
