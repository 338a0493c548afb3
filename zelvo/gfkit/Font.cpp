/*
 * Implements the font object over a FontDesc, with the face name held twice: in UTF-8 in the
 * description, and in UTF-16 for handing out to callers. Setters refuse bad values and leave the
 * font as it was. MakeFont and DescOf turn a description into an object and back; Clone goes
 * through MakeFont, so later changes to a copy do not reach its source.
 */
#include "Font.h"

#include <zelvo/gf/GFClassIds.h>

#include "Utf.h"

namespace gf {
namespace {

class Font : public ComObject<Font, IGFFont> {
 public:
  explicit Font(const FontDesc& desc) : desc_(desc), face_(ToUtf16(desc.face)) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == CLSID_GFFont) return ComObject::QueryInterface(IGFFont::iid, object);
    return ComObject::QueryInterface(riid, object);
  }
  HRESULT SetFontFace(LPCWSTR face) override {
    if (!face || !*face) return E_INVALIDARG;
    face_ = face;
    desc_.face = ToUtf8(face_);
    return S_OK;
  }
  HRESULT SetFontSize(float points) override {
    // Written as a negation so that NaN is refused too.
    if (!(points > 0)) return E_INVALIDARG;
    desc_.size = points;
    return S_OK;
  }
  HRESULT SetFontWeight(LONG weight) override {
    if (weight <= 0 || weight > 1000) return E_INVALIDARG;
    desc_.weight = weight;
    return S_OK;
  }
  HRESULT SetItalic(BOOL italic) override {
    desc_.italic = italic != 0;
    return S_OK;
  }
  HRESULT SetUnderline(BOOL underline) override {
    desc_.underline = underline != 0;
    return S_OK;
  }
  // The pointer is into face_: it holds until the next SetFontFace or the font's end, and is not
  // the caller's to free.
  HRESULT GetFontFace(LPCWSTR* face) override {
    if (!face) return E_POINTER;
    *face = face_.c_str();
    return S_OK;
  }
  float GetFontSize() override { return desc_.size; }
  LONG GetFontWeight() override { return desc_.weight; }
  BOOL IsItalic() override { return desc_.italic; }
  BOOL IsUnderline() override { return desc_.underline; }
  HRESULT Clone(IGFFont** copy) override {
    if (!copy) return E_POINTER;
    *copy = MakeFont(desc_).Detach();
    return S_OK;
  }

 private:
  FontDesc desc_;
  std::u16string face_;
};

}  // namespace

ComPtr<IGFFont> MakeFont(const FontDesc& desc) {
  return ComPtr<IGFFont>::Attach(new Font(desc));
}

FontDesc DescOf(IGFFont* font) {
  FontDesc desc;
  LPCWSTR face = nullptr;
  // If the font gives no face, desc keeps the one a fresh FontDesc has.
  if (SUCCEEDED(font->GetFontFace(&face)) && face && *face) desc.face = ToUtf8(face);
  desc.size = font->GetFontSize();
  desc.weight = font->GetFontWeight();
  desc.italic = font->IsItalic();
  desc.underline = font->IsUnderline();
  return desc;
}

}  // namespace gf
