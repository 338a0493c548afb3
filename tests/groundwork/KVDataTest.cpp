/*
 * Exercises the tree of named values and children through its interface, its binary form, and its
 * filling from XML. Trees are built by hand or loaded, then read back through the getters or
 * compared as saved bytes. The binary tests first save a good tree and cut it short, then assemble
 * images field by field with one defect each. The loaders must refuse bad input with an error, and
 * the tests that name a tree first check that it keeps that name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "TestPrint.h"

namespace {

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void.
ComPtr<IKVData> NewTree() {
  ComPtr<IKVData> tree;
  EXPECT_EQ(Util::Data::CreateKVData(tree.Put()), S_OK);
  return tree;
}

// The tree of a small app package configuration, built through the interface.
ComPtr<IKVData> SampleTree() {
  auto tree = NewTree();
  tree->SetName(u"tpc");
  ComPtr<IKVData> app, item, i18n;
  tree->AddChild(u"app", app.Put());
  app->AddChild(u"item", item.Put());
  item->SetString(u"name", u"messagecenter");
  item->SetInt(u"version", -42);
  const BYTE blob[] = {0, 1, 2, 255};
  item->SetBinary(u"blob", blob, sizeof blob);
  tree->AddChild(u"i18n-config", i18n.Put());
  return tree;
}

// Saves the tree and copies the bytes out, since the buffer is released when this returns. Two
// trees can then be compared with a plain vector comparison.
std::vector<BYTE> Image(IKVData* tree) {
  ComPtr<IKVBuffer> buffer;
  Util::Data::CreateKVBuffer(buffer.Put());
  EXPECT_EQ(tree->SaveToBuffer(buffer.Get()), S_OK);
  return std::vector<BYTE>(buffer->GetData(), buffer->GetData() + buffer->GetLength());
}

TEST(GroundworkKVData, ValuesAndChildren) {
  auto tree = SampleTree();
  ComPtr<IKVData> app, item, none;
  ASSERT_EQ(tree->FindChild(u"app", app.Put()), S_OK);
  ASSERT_EQ(app->GetChildAt(0, item.Put()), S_OK);
  EXPECT_EQ(item->GetStringOr(u"name"), u"messagecenter");
  EXPECT_EQ(item->GetStringOr(u"version"), u"-42");  // a number read as text
  EXPECT_EQ(item->GetStringOr(u"missing", u"dflt"), u"dflt");
  std::int64_t n = 0;
  EXPECT_EQ(item->GetInt(u"version", &n), S_OK);
  EXPECT_EQ(n, -42);
  // Text that is no number is a format error, distinct from the not-found code a missing child
  // gives.
  EXPECT_EQ(item->GetInt(u"name", &n), KV_E_BADFORMAT);
  EXPECT_EQ(tree->FindChild(u"absent", none.Put()), KV_E_NOTFOUND);
  EXPECT_FALSE(none);
  EXPECT_EQ(app->GetChildAt(1, none.Put()), E_INVALIDARG);

  // If setting an existing name appended instead, the count below would be 4 and not 3 (name,
  // version, blob), and a move to the end would change the name at index 0.
  item->SetString(u"name", u"renamed");  // replaces in place
  CKVStringW first;
  item->GetValueName(0, &first);
  EXPECT_EQ(first, u"name");
  EXPECT_EQ(item->GetValueCount(), 3u);
  EXPECT_EQ(item->RemoveValue(u"name"), S_OK);
  EXPECT_EQ(item->GetValueType(u"name"), KVValueType::None);
}

// Blanks around the number and a hexadecimal prefix are accepted, so 0x1F reads as 31. Empty text,
// trailing letters and a number too large for 64 bits are format errors.
TEST(GroundworkKVData, TextNumbersParse) {
  auto node = NewTree();
  struct {
    const char16_t* text;
    HRESULT hr;
    std::int64_t value;
  } cases[] = {
      {u"12", S_OK, 12},        {u" -7 ", S_OK, -7},         {u"0x1F", S_OK, 31},
      {u"", KV_E_BADFORMAT, 0}, {u"12a", KV_E_BADFORMAT, 0}, {u"99999999999999999999", KV_E_BADFORMAT, 0},
  };
  for (const auto& c : cases) {
    node->SetString(u"v", c.text);
    std::int64_t v = 0;
    EXPECT_EQ(node->GetInt(u"v", &v), c.hr) << CKVStringW(c.text).ToUtf8();
    // The number is compared only on success; nothing is asked of the output after a failure.
    if (c.hr == S_OK) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(GroundworkKVData, BinaryFormRoundTrips) {
  auto tree = SampleTree();
  std::vector<BYTE> image = Image(tree.Get());
  auto copy = NewTree();
  ASSERT_EQ(copy->LoadFromBuffer(image.data(), image.size()), S_OK);
  // Comparing the images again covers names, values, children and their order at once, without
  // walking both trees.
  EXPECT_EQ(Image(copy.Get()), image);
  ComPtr<IKVData> app, item;
  copy->FindChild(u"app", app.Put());
  app->GetChildAt(0, item.Put());
  ComPtr<IKVBuffer> blob;
  ASSERT_EQ(item->GetBinary(u"blob", blob.Put()), S_OK);
  EXPECT_EQ(blob->GetLength(), 4u);
  EXPECT_EQ(blob->GetData()[3], 255);
}

TEST(GroundworkKVData, EveryTruncationIsRejectedAndLeavesTheTreeAsItWas) {
  std::vector<BYTE> image = Image(SampleTree().Get());
  auto target = NewTree();
  target->SetName(u"kept");
  // Stops one short of the full size, so each length tried is a true prefix, beginning with no
  // bytes at all.
  for (std::size_t n = 0; n < image.size(); ++n) {
    // A copy of exactly n bytes, so that reading past it is caught by sanitizers.
    std::vector<BYTE> cut(image.begin(), image.begin() + n);
    // Any failure code will do here, because HRESULT errors are negative.
    EXPECT_LT(target->LoadFromBuffer(cut.data(), cut.size()), 0) << "length " << n;
  }
  EXPECT_EQ(target->GetStringOr(u"x"), u"");
  CKVStringW name;
  target->GetName(&name);
  EXPECT_EQ(name, u"kept");
}

// Four magic bytes, then the version field, whose low byte is at index 4. The cases below damage
// index 0 or index 4 to spoil one or the other.
std::vector<BYTE> Header() {
  return {'K', 'V', 'D', '1', 1, 0, 0, 0};
}
// Appends the value with its lowest byte first: 0x10000000 becomes 00 00 00 10.
void U32(std::vector<BYTE>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

TEST(GroundworkKVData, MalformedImagesAreRejected) {
  // The smallest image that loads: the 8 header bytes and three zero fields, 20 bytes in all.
  // Cases start from it so that their one change is the only reason to refuse them.
  auto emptyNode = [] {
    std::vector<BYTE> b = Header();
    U32(b, 0);  // name
    U32(b, 0);  // values
    U32(b, 0);  // children
    return b;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<Case> cases;
  {
    auto b = emptyNode();
    b[0] = 'X';
    cases.push_back({"bad magic", b});
  }
  {
    auto b = emptyNode();
    b[4] = 2;
    cases.push_back({"unknown version", b});
  }
  {
    auto b = emptyNode();
    b.push_back(0);
    cases.push_back({"trailing byte", b});
  }
  {
    auto b = Header();
    // The largest 32-bit length, which would wrap around if added to an offset in 32 bits.
    U32(b, 0xFFFFFFFF);
    cases.push_back({"name longer than the data", b});
  }
  {
    auto b = Header();
    U32(b, 0);
    // A reader that reserved room for this count before checking it would ask for over 268 million
    // values.
    U32(b, 0x10000000);  // claims far more values than bytes left
    U32(b, 0);
    cases.push_back({"value count past the data", b});
  }
  {
    auto b = Header();
    U32(b, 0);
    U32(b, 0);
    U32(b, 0x7FFFFFFF);
    cases.push_back({"child count past the data", b});
  }
  {
    auto b = Header();
    U32(b, 0);
    // One value whose name is one byte long; the two zero fields after the type byte let the rest
    // look complete.
    U32(b, 1);
    U32(b, 1);
    b.push_back('a');
    b.push_back(9);  // no such value type
    U32(b, 0);
    U32(b, 0);
    cases.push_back({"unknown value type", b});
  }
  {
    auto b = Header();
    U32(b, 2);
    // C3 opens a two-byte sequence, but 28 is not a continuation byte.
    b.push_back(0xC3);
    b.push_back(0x28);  // not UTF-8
    U32(b, 0);
    U32(b, 0);
    cases.push_back({"invalid UTF-8 name", b});
  }
  {
    auto b = Header();
    U32(b, 0);
    U32(b, 2);
    // Both entries are whole: name length 1, the name k, type 1 and a zero length. Only the
    // repeated name is wrong.
    for (int i = 0; i < 2; ++i) {
      U32(b, 1);
      b.push_back('k');
      b.push_back(1);
      U32(b, 0);
    }
    U32(b, 0);
    cases.push_back({"the same value name twice", b});
  }
  {
    // Nested far deeper than any configuration: each node has one child.
    auto b = Header();
    for (int i = 0; i < 300; ++i) {
      U32(b, 0);
      U32(b, 0);
      U32(b, 1);
    }
    // The innermost node has no children, so the image is complete and only its depth can be the
    // reason for refusal.
    U32(b, 0);
    U32(b, 0);
    U32(b, 0);
    cases.push_back({"nesting too deep", b});
  }
  cases.push_back({"garbage", {0x13, 0x37, 0xde, 0xad, 0xbe, 0xef, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
  // One target takes all the cases in turn, and the good image after them shows that the failures
  // left it usable.
  auto target = NewTree();
  for (const auto& c : cases)
    EXPECT_EQ(target->LoadFromBuffer(c.bytes.data(), c.bytes.size()), KV_E_BADFORMAT) << c.name;
  auto ok = emptyNode();
  EXPECT_EQ(target->LoadFromBuffer(ok.data(), ok.size()), S_OK);
  EXPECT_EQ(Util::Data::LoadKVData(nullptr, 0, target.Get()), KV_E_BADFORMAT);
}

TEST(GroundworkXml, ElementsBecomeChildrenAttributesAndTextBecomeValues) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<tpc><!-- comment --><app><item name=\"messagecenter\"/></app>"
      "<i18n-config><config path=\"\" default=\"2052\"/></i18n-config>"
      "<title>\xE6\xB6\x88\xE6\x81\xAF &amp; more</title><app><second/></app></tpc>";
  auto tree = NewTree();
  CKVStringW root;
  ASSERT_EQ(Util::Convert::ConvertXMLToKVData(xml.data(), xml.size(), tree.Get(), &root), S_OK);
  EXPECT_EQ(root, u"tpc");
  // Both app elements, i18n-config and title count; the comment does not.
  EXPECT_EQ(tree->GetChildCount(), 4u);
  ComPtr<IKVData> app, item, title, cfg, i18n;
  ASSERT_EQ(tree->FindChild(u"app", app.Put()), S_OK);  // the first of two
  ASSERT_EQ(app->GetChildAt(0, item.Put()), S_OK);
  EXPECT_EQ(item->GetStringOr(u"name"), u"messagecenter");
  tree->FindChild(u"i18n-config", i18n.Put());
  i18n->GetChildAt(0, cfg.Put());
  // An empty attribute is stored as an empty string, not dropped. The fallback "absent" on the
  // next check tells the two apart.
  EXPECT_EQ(cfg->GetValueType(u"path"), KVValueType::String);
  EXPECT_EQ(cfg->GetStringOr(u"path", u"absent"), u"");
  tree->FindChild(u"title", title.Put());
  // The text of an element sits under the value name #text, with its entities decoded.
  EXPECT_EQ(title->GetStringOr(u"#text"), u"\u6d88\u606f & more");
}

// Besides unclosed and mismatched tags, this covers empty input, text without an element, and more
// than one root element.
TEST(GroundworkXml, MalformedXmlIsRejectedAndTheTreeKept) {
  const char* cases[] = {
      "", "<tpc>", "<tpc></app>", "<a b=\"1></a>", "just text", "<a/><b/>", "<a/>text<b/>",
  };
  auto tree = NewTree();
  tree->SetName(u"kept");
  for (const char* xml : cases)
    EXPECT_LT(Util::Convert::ConvertXMLToKVData(xml, std::strlen(xml), tree.Get()), 0) << xml;
  CKVStringW name;
  tree->GetName(&name);
  EXPECT_EQ(name, u"kept");
}

TEST(GroundworkXml, DeepNestingIsRejected) {
  std::string xml;
  // Each opening tag gets its closing tag, so the text is well formed and is refused for its depth
  // alone.
  for (int i = 0; i < 1000; ++i) xml += "<a>";
  for (int i = 0; i < 1000; ++i) xml += "</a>";
  auto tree = NewTree();
  EXPECT_EQ(Util::Convert::ConvertXMLToKVData(xml.data(), xml.size(), tree.Get()), KV_E_BADFORMAT);
}

}  // namespace
