// The UI configuration of an app package: button skins (normal, hover, pressed,
// disabled and selected looks) and style classes, by name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Image.h"
#include "TextEngine.h"

namespace pugi {
class xml_node;
}

namespace gf {

// A look's picture, decoded when it is first drawn (a package names many more
// looks than its first window shows) and kept from then on; null when the
// file is missing or unreadable.
class SkinPicture {
 public:
  SkinPicture() = default;
  explicit SkinPicture(std::string path) : path_(std::move(path)) {}
  std::shared_ptr<Image> Get() const;

 private:
  std::string path_;  // native; empty: no picture
  mutable std::shared_ptr<Image> image_;
  mutable bool decoded_ = false;
};

struct Skin {
  SkinPicture normal, hover, pressed, disabled, selected;
};

struct StyleClass {
  std::string skin;
  DWORD color = 0;  // 0: the element's own
  DWORD selectedColor = 0;
  DWORD background = 0;
  DWORD selectedBackground = 0;
  float fontSize = 0;
  int fontWeight = 0;
};

class UiConfig {
 public:
  static UiConfig& Get();
  void Clear();
  // Reads <skin> and <style> children of node; image paths are relative to the
  // package folder or named file-system paths. False when node is empty.
  bool Load(const std::string& packageFolder, const pugi::xml_node& node);
  bool LoadXmlText(const std::string& packageFolder, const char* xml);
  const Skin* FindSkin(const std::string& name) const;
  const StyleClass* FindStyle(const std::string& name) const;

 private:
  std::map<std::string, Skin> skins_;
  std::map<std::string, StyleClass> styles_;
};

// "#AARRGGBB", "#RRGGBB" or "0xAARRGGBB"; fallback when it is none of them.
DWORD ParseColor(const char* text, DWORD fallback);

}  // namespace gf
