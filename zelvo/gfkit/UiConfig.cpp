/*
 * Reads skins and style classes from XML into two maps, which one shared UiConfig holds until
 * Clear. Loading only resolves picture paths; a file is decoded at the first SkinPicture::Get.
 * Further loads add to the maps, and a repeated name replaces the earlier entry.
 */
#include "UiConfig.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>

#include "Paths.h"

namespace gf {

DWORD ParseColor(const char* text, DWORD fallback) {
  if (!text || !*text) return fallback;
  const char* digits = nullptr;
  if (text[0] == '#')
    digits = text + 1;
  else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    digits = text + 2;
  if (!digits) return fallback;
  size_t n = std::strlen(digits);
  if (n != 6 && n != 8) return fallback;
  char* end = nullptr;
  unsigned long v = std::strtoul(digits, &end, 16);
  if (*end) return fallback;
  // Six digits carry no alpha and become opaque: "#102030" gives 0xFF102030, while "#80102030"
  // stays 0x80102030.
  return n == 6 ? static_cast<DWORD>(0xFF000000u | v) : static_cast<DWORD>(v);
}

UiConfig& UiConfig::Get() {
  static UiConfig config;
  return config;
}

void UiConfig::Clear() {
  skins_.clear();
  styles_.clear();
}

std::shared_ptr<Image> SkinPicture::Get() const {
  if (!decoded_ && !path_.empty()) image_ = Image::LoadFile(path_, false);
  // Set after a failed load too, so a missing file is tried once, not at every draw.
  decoded_ = true;
  return image_;
}

bool UiConfig::Load(const std::string& packageFolder, const pugi::xml_node& node) {
  if (!node) return false;
  auto load = [&](const char* attr) -> SkinPicture {
    if (!attr || !*attr) return SkinPicture();
    std::string a = attr;
    // A path with a colon or a leading slash goes to ResolvePath as it is; "ok.png" is joined to
    // the package folder first.
    bool named = a.find(':') != std::string::npos || a[0] == '/';
    return SkinPicture(ResolvePath(named ? a : packageFolder + "\\" + a));
  };
  for (auto skin : node.children("skin")) {
    Skin s;
    s.normal = load(skin.attribute("normal").value());
    s.hover = load(skin.attribute("hover").value());
    s.pressed = load(skin.attribute("pressed").value());
    s.disabled = load(skin.attribute("disabled").value());
    s.selected = load(skin.attribute("selected").value());
    skins_[skin.attribute("name").value()] = s;
  }
  for (auto style : node.children("style")) {
    StyleClass c;
    c.skin = style.attribute("skin").value();
    // A missing attribute reads as an empty string, for which ParseColor returns the fallback 0.
    c.color = ParseColor(style.attribute("color").value(), 0);
    c.selectedColor = ParseColor(style.attribute("selected-color").value(), 0);
    c.background = ParseColor(style.attribute("bg").value(), 0);
    c.selectedBackground = ParseColor(style.attribute("selected-bg").value(), 0);
    c.fontSize = style.attribute("font-size").as_float(0);
    c.fontWeight = style.attribute("font-weight").as_int(0);
    styles_[style.attribute("name").value()] = c;
  }
  return true;
}

bool UiConfig::LoadXmlText(const std::string& packageFolder, const char* xml) {
  pugi::xml_document doc;
  if (!xml || !doc.load_string(xml)) return false;
  // Load copies the values into its own strings, so the document may go on return.
  return Load(packageFolder, doc.document_element());
}

// The pointer holds until Clear; loading the same name again changes the skin behind it.
const Skin* UiConfig::FindSkin(const std::string& name) const {
  auto it = skins_.find(name);
  return it == skins_.end() ? nullptr : &it->second;
}

const StyleClass* UiConfig::FindStyle(const std::string& name) const {
  auto it = styles_.find(name);
  return it == styles_.end() ? nullptr : &it->second;
}

}  // namespace gf
