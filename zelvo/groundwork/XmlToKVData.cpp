// XML to data tree: the root element is the tree node itself; attributes and
// the element's own text become named values; child elements become children.
#include <pugixml.hpp>

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "KVDataTree.h"

namespace groundwork {
namespace {
// Fills node from element and calls itself for each child element, with the root at depth 0. False
// means the nesting went past kMaxTreeDepth; node is then only partly filled.
bool Convert(const pugi::xml_node& element, KVDataNode& node, int depth) {
  if (depth > kMaxTreeDepth) return false;
  node.Name() = Util::Convert::Utf8ToUtf16(element.name());
  for (const auto& attr : element.attributes())
    node.ValueSlot(Util::Convert::Utf8ToUtf16(attr.name())).text = Util::Convert::Utf8ToUtf16(attr.value());
  // Text on both sides of a child element is joined: "x", a child and "y" give "xy". The default
  // parse drops pieces of mere whitespace, so indentation makes no value.
  std::string text;
  for (const auto& child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    } else if (child.type() == pugi::node_element) {
      auto sub = node.NewChild(u"");
      if (!Convert(child, *sub, depth + 1)) return false;
    }
  }
  // An XML attribute name cannot begin with #, so this value does not collide with an attribute's.
  if (!text.empty()) node.ValueSlot(u"#text").text = Util::Convert::Utf8ToUtf16(text);
  return true;
}
}  // namespace
}  // namespace groundwork

namespace Util::Convert {

// Empty input passes the first check, even with a null pointer, but it has no root element and so
// ends as KV_E_BADFORMAT.
HRESULT ConvertXMLToKVData(const char* xml, std::size_t length, IKVData* tree, CKVStringW* rootName) {
  if (!tree || (!xml && length)) return E_POINTER;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer(xml ? xml : "", length, pugi::parse_default, pugi::encoding_auto);
  if (!parsed) return KV_E_BADFORMAT;
  pugi::xml_node root = doc.document_element();
  if (!root) return KV_E_BADFORMAT;
  // The root is the first element of the document, so only the nodes after it need a look.
  for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return KV_E_BADFORMAT;  // one root element only
  try {
    // Built apart from the caller's tree, so XML nested too deep is refused before that tree is
    // touched.
    auto fresh = MakeComObject<groundwork::KVDataNode>();
    if (!groundwork::Convert(root, *fresh, 0)) return KV_E_BADFORMAT;
    // The tree is filled through its interface, so any IKVData works.
    ComPtr<IKVBuffer> image;
    Util::Data::CreateKVBuffer(image.Put());
    HRESULT hr = fresh->SaveToBuffer(image.Get());
    if (SUCCEEDED(hr)) hr = tree->LoadFromBuffer(image->GetData(), image->GetLength());
    if (SUCCEEDED(hr) && rootName) *rootName = CKVStringW(fresh->Name());
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Reads the whole file and passes its bytes on; a failed read returns its own code and leaves the
// tree alone.
HRESULT ConvertXMLToKVData(LPCWSTR path, IKVData* tree, CKVStringW* rootName) {
  if (!tree) return E_POINTER;
  ComPtr<IKVBuffer> bytes;
  HRESULT hr = ::FS::ReadWholeFile(path, bytes.Put());
  if (FAILED(hr)) return hr;
  return ConvertXMLToKVData(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength(), tree,
                            rootName);
}

}  // namespace Util::Convert
