#include "Xtml.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "FileStamp.h"
#include "Loop.h"
#include "Paths.h"
#include "UiConfig.h"
#include "Utf.h"
#include "Window.h"
#include "XtmlPlan.h"

namespace gf {
namespace {

// A markup file read: its document and the plans of the definitions built
// from it so far, which go with it when the file changes.
struct Markup {
  pugi::xml_document doc;
  std::string baseDir;  // relative picture paths are beside the file
  std::map<std::string, std::shared_ptr<const XtmlPlan>, std::less<>> plans;  // by definition name
};

// A markup file is parsed once while it stays as it was: every window and row
// built from it follows the one parsed document's plans.
std::shared_ptr<Markup> ParsedFile(const std::string& path) {
  struct Parsed {
    std::shared_ptr<Markup> markup;
    FileStamp file;
  };
  static std::map<std::string, Parsed> parsed;
  const std::optional<FileStamp> file = FileStamp::Of(path);
  if (!file) return nullptr;
  auto found = parsed.find(path);
  if (found != parsed.end() && found->second.file == *file) return found->second.markup;
  auto markup = std::make_shared<Markup>();
  if (!markup->doc.load_file(path.c_str())) return nullptr;
  markup->baseDir = path.substr(0, path.find_last_of('/') + 1);
  constexpr size_t kFiles = 64;
  if (parsed.size() >= kFiles) parsed.clear();
  parsed[path] = Parsed{markup, *file};
  return markup;
}

HRESULT FindDefinition(const pugi::xml_document& doc, const std::string& name, pugi::xml_node* node) {
  pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "xtml") != 0) return E_FAIL;
  for (auto child : root.children())
    if (child.type() == pugi::node_element && name == child.attribute("name").value()) {
      *node = child;
      return S_OK;
    }
  return E_FAIL;
}

// The markup files this turn has looked at, by the path the app passed, and
// the definitions it has built, by the whole reference: the rows one turn
// builds from a file share one look at it and one search for their
// definition, and a file changed on disk shows from the next turn, as
// pictures do.
struct LookedAt {
  std::string path;
  std::shared_ptr<Markup> markup;
};
// Hashed: references share long folder paths, which ordered keys compare
// character by character.
struct TurnLooks {
  std::unordered_map<std::u16string, LookedAt> files;
  std::unordered_map<std::u16string, std::shared_ptr<const XtmlPlan>> definitions;
};
TurnLooks& LooksThisTurn() {
  static auto* looks = [] {
    auto* kept = new TurnLooks;  // kept past exit, as the loop's hooks are
    Loop::Get().AtEveryTurnEnd([kept] {
      kept->files.clear();
      kept->definitions.clear();
    });
    return kept;
  }();
  return *looks;
}

// The plan of the reference's definition.
HRESULT LoadDefinition(const std::u16string& reference, std::shared_ptr<const XtmlPlan>* plan) {
  auto& looks = LooksThisTurn();
  if (auto built = looks.definitions.find(reference); built != looks.definitions.end()) {
    *plan = built->second;
    return S_OK;
  }
  size_t bar = reference.rfind(u'|');
  if (bar == std::u16string::npos || bar == 0 || bar + 1 == reference.size()) return E_INVALIDARG;
  const std::u16string file = reference.substr(0, bar);
  auto seen = looks.files.find(file);
  if (seen == looks.files.end()) {
    std::string path = ResolvePath(file);
    if (path.empty()) return E_FAIL;
    auto markup = ParsedFile(path);
    if (!markup) return E_FAIL;
    seen = looks.files.emplace(file, LookedAt{std::move(path), std::move(markup)}).first;
  }
  Markup& markup = *seen->second.markup;
  const std::string name = ToUtf8(reference.substr(bar + 1));
  auto known = markup.plans.find(name);
  if (known == markup.plans.end()) {
    pugi::xml_node node;
    HRESULT hr = FindDefinition(markup.doc, name, &node);
    if (FAILED(hr)) return hr;
    known = markup.plans.emplace(name, XtmlPlan::Of(node, markup.baseDir)).first;
  }
  looks.definitions.emplace(reference, known->second);
  *plan = known->second;
  return S_OK;
}

HRESULT BuildTop(const XtmlPlan& plan, IGFElement* parent, ComPtr<Element>* root) {
  ComPtr<Element> e = plan.Build();
  if (!e) return E_FAIL;
  if (FAILED(e->Create(parent, 0))) {
    e->Destroy();
    return E_FAIL;
  }
  *root = e;
  return S_OK;
}

}  // namespace

HRESULT CreateFromXtml(const std::u16string& reference, IGFElement* parent, ComPtr<Element>* root) {
  if (!root) return E_POINTER;
  std::shared_ptr<const XtmlPlan> plan;
  HRESULT hr = LoadDefinition(reference, &plan);
  if (FAILED(hr)) return hr;
  return BuildTop(*plan, parent, root);
}

HRESULT CreateFromXtmlText(const char* xml, const std::string& name, IGFElement* parent,
                           ComPtr<Element>* root) {
  if (!xml || !root) return E_POINTER;
  pugi::xml_document doc;
  if (!doc.load_string(xml)) return E_FAIL;
  pugi::xml_node node;
  HRESULT hr = FindDefinition(doc, name, &node);
  if (FAILED(hr)) return hr;
  return BuildTop(*XtmlPlan::Of(node, std::string()), parent, root);
}

HRESULT InitFromXtml(const std::u16string& reference, Element* element, IGFElement* parent) {
  if (!element) return E_POINTER;
  if (element->destroyed()) return E_FAIL;
  std::shared_ptr<const XtmlPlan> plan;
  HRESULT hr = LoadDefinition(reference, &plan);
  if (FAILED(hr)) return hr;
  // Build into a scratch element of the definition's kind first, so that bad
  // markup leaves the element as it was.
  if (!plan->kind()) return E_FAIL;
  ComPtr<Element> scratch = MakeElement(*plan->kind());
  if (!plan->ApplyTo(scratch.Get()) || !plan->BuildChildrenInto(scratch.Get())) {
    scratch->Destroy();
    return E_FAIL;
  }
  element->BeginUpdate();
  element->ClearChildren();
  bool ok = plan->ApplyTo(element);
  while (scratch->childCount() > 0) {
    ComPtr<Element> c(scratch->childAt(0));
    c->Create(element, 0);
  }
  scratch->Destroy();
  element->EndUpdate();
  if (!ok) return E_FAIL;
  if (parent && !element->parent()) return element->Create(parent, 0);
  if (!parent && element->IsWindowKind()) WindowState::Register(element);
  return S_OK;
}

}  // namespace gf
