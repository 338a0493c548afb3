// Markup: building a window from a file reference, finding its named elements,
// rebuilding an element in place, and refusing bad references and bad markup
// without building anything.
#include <filesystem>

#include "GFKitTestSupport.h"
#include "Objects.h"
#include "UiConfig.h"

using namespace gftest;

namespace {

const char* kMarkup = R"(<xtml>
  <window name="Wnd" rect="0,0,300,200" title="t" toolwindow="1">
    <frame name="Top" rect="0,0,300,40" anchor="TOPLEFT,RIGHT" bg="#FF0000FF">
      <textline name="Title" rect="10,10,200,30" text="Hello" color="#FFFFFFFF"/>
    </frame>
    <stack name="List" rect="0,40,300,200" spacing="2">
      <text name="A" size="300,20" text="first"/>
      <text name="B" size="300,20" text="second"/>
    </stack>
    <button name="Go" rect="220,10,290,30" text="Go"/>
  </window>
  <control name="Row" rect="0,0,100,30">
    <text name="Inside" rect="0,0,100,30" text="row text"/>
  </control>
</xtml>)";

class GFKitMarkup : public GFKitTest {
 protected:
  void SetUp() override {
    GFKitTest::SetUp();
    file = dir.File("Test.xml", kMarkup);
  }
  std::u16string Ref(const std::string& name) { return U16(file + "|" + name); }
  TempDir dir;
  std::string file;
};

TEST_F(GFKitMarkup, BuildsAWindowWithItsNamedElementsAndLayout) {
  ComPtr<IGFElement> root;
  ASSERT_EQ(RawCreateGFElementByXtml(Ref("Wnd").c_str(), nullptr, root.Put()), S_OK);
  auto win = root.As<IGFWin>();
  ASSERT_TRUE(win);
  EXPECT_EQ(win->GetExStyle() & GF_WS_EX_TOOLWINDOW, GF_WS_EX_TOOLWINDOW);
  ComPtr<IGFElement> b;
  ASSERT_EQ(root->FindChild(u"B", IGFElement::iid, b.PutVoid()), S_OK);
  EXPECT_EQ(RectOf(b.Get()), R(0, 22, 300, 42));
  ComPtr<IGFControl> go;
  EXPECT_EQ(root->FindChild(u"Go", IGFControl::iid, go.PutVoid()), S_OK);
  ComPtr<IGFElement> top;
  root->FindChild(u"Top", IGFElement::iid, top.PutVoid());
  root->SetSize(400, 200);  // the anchored frame follows the window's width
  EXPECT_EQ(RectOf(top.Get()), R(0, 0, 400, 40));
  root->Destroy();
}

TEST_F(GFKitMarkup, BadReferencesAndBadMarkupFailAndBuildNothing) {
  std::string broken = dir.File("Broken.xml", "<xtml><window name=\"W\"><frame");
  std::string badAttr = dir.File(
      "BadAttr.xml", "<xtml><frame name=\"F\"><text name=\"T\" colour=\"#FF000000\"/></frame></xtml>");
  std::string badTag = dir.File("BadTag.xml", "<xtml><frame name=\"F\"><blink/></frame></xtml>");
  std::string badRect = dir.File("BadRect.xml", "<xtml><frame name=\"F\" rect=\"1,2,3\"/></xtml>");
  std::string wrongRoot = dir.File("Root.xml", "<gui><frame name=\"F\"/></gui>");
  std::u16string refs[] = {
      Ref("Nobody"),         U16(file),  // no '|'
      U16(file + "|"),       U16(dir.path() + "/Missing.xml|Wnd"),
      U16(broken + "|W"),    U16(badAttr + "|F"),
      U16(badTag + "|F"),    U16(badRect + "|F"),
      U16(wrongRoot + "|F"), u"nosuchfs:Test.xml|Wnd",
  };
  long live = gf::Element::LiveCount();
  for (auto& ref : refs) {
    ComPtr<IGFElement> root;
    EXPECT_LT(RawCreateGFElementByXtml(ref.c_str(), nullptr, root.Put()), 0);
    EXPECT_FALSE(root);
    EXPECT_EQ(gf::Element::LiveCount(), live);
  }
}

// A markup file is parsed once and then read by every build, until it is
// rewritten: the next build takes what it says now.
// The rows one turn builds from a file share one look at it: a file rewritten
// during a turn builds what it says from the next turn on.
TEST_F(GFKitMarkup, ARewrittenFileBuildsWhatItSaysFromTheNextTurn) {
  const std::string path = dir.File("Live.xml", "<xtml><frame name=\"F\" rect=\"0,0,10,10\"/></xtml>");
  const std::u16string ref = U16(path + "|F");
  auto built = [&] {
    ComPtr<IGFElement> root;
    EXPECT_EQ(RawCreateGFElementByXtml(ref.c_str(), nullptr, root.Put()), S_OK);
    if (!root) return RECT{};
    const RECT rect = RectOf(root.Get());
    root->Destroy();
    return rect;
  };
  EXPECT_EQ(built(), R(0, 0, 10, 10));
  ASSERT_EQ(dir.File("Live.xml", "<xtml><frame name=\"F\" rect=\"0,0,30,20\"/></xtml>"), path);
  EXPECT_EQ(built(), R(0, 0, 10, 10)) << "within the turn that looked at it";
  gf::Loop::Get().RunPending();
  for (int build = 0; build < 2; ++build) EXPECT_EQ(built(), R(0, 0, 30, 20));
}

// Every build of a definition follows what was read of it once: a relative
// picture is found beside its own markup file, whichever was built before,
// and an attribute not accepted fails each build, not only the first.
TEST_F(GFKitMarkup, EachBuildOfADefinitionTakesItsAttributesAsWritten) {
  std::filesystem::create_directories(dir.path() + "/sub");
  dir.Png("sub/dot.png", 7, 5, 1, 0, 0);
  const std::string beside = dir.File("sub/Pic.xml", R"(<xtml>
    <frame name="F" rect="0,0,50,50">
      <image name="I" rect="1,2,3,4" src="dot.png" autosize="1"/>
    </frame></xtml>)");
  const std::string elsewhere = dir.File("Pic.xml", R"(<xtml>
    <frame name="F" rect="0,0,50,50"><image name="I" src="dot.png"/></frame></xtml>)");
  const std::string bad = dir.File("Bad.xml", R"(<xtml><frame name="F" anchor="TOPLEFT" rect="1,2"/></xtml>)");
  for (int build = 0; build < 2; ++build) {
    ComPtr<IGFElement> root;
    ASSERT_EQ(RawCreateGFElementByXtml(U16(beside + "|F").c_str(), nullptr, root.Put()), S_OK) << build;
    ComPtr<IGFElement> image;
    ASSERT_EQ(root->FindChild(u"I", IGFElement::iid, image.PutVoid()), S_OK);
    EXPECT_EQ(RectOf(image.Get()), R(1, 2, 8, 7)) << "sized by the picture beside its markup";
    root->Destroy();
    ComPtr<IGFElement> none;
    EXPECT_LT(RawCreateGFElementByXtml(U16(elsewhere + "|F").c_str(), nullptr, none.Put()), 0)
        << "no dot.png beside that file";
    EXPECT_LT(RawCreateGFElementByXtml(U16(bad + "|F").c_str(), nullptr, none.Put()), 0) << build;
    EXPECT_FALSE(none);
  }
}

TEST_F(GFKitMarkup, InitRebuildsAnExistingElementInPlaceUnderItsParent) {
  auto parent = Make<IGFElement>(CLSID_GFFrame);
  auto custom = MakeComObject<TestCustom>();
  ASSERT_EQ(RawInitGFElementByXtml(Ref("Row").c_str(), custom.Get(), parent.Get()), S_OK);
  EXPECT_EQ(parent->GetChildCount(), 1);
  EXPECT_EQ(RectOf(custom.Get()), R(0, 0, 100, 30));
  ASSERT_EQ(RawInitGFElementByXtml(Ref("Row").c_str(), custom.Get(), parent.Get()), S_OK);  // again
  EXPECT_EQ(custom->GetChildCount(), 1);
  ComPtr<IGFElement> inside;
  EXPECT_EQ(custom->FindChild(u"Inside", IGFElement::iid, inside.PutVoid()), S_OK);
  EXPECT_LT(RawInitGFElementByXtml(Ref("Nobody").c_str(), custom.Get(), parent.Get()), 0);
  EXPECT_EQ(custom->GetChildCount(), 1);  // a failed rebuild leaves it as it was
}

TEST_F(GFKitMarkup, ConfigurationGivesSkinsAndStyleClasses) {
  std::string sample = std::string(ZELVO_SOURCE_DIR) + "/tests/gfkit/data/sample";
  auto config = Make<IGFConfig>(CLSID_GFConfig);
  std::string xml =
      "<ui><style name=\"tab\" bg=\"#FF112233\" selected-bg=\"#FF445566\"/>"
      "<skin name=\"S\" normal=\"btn_normal.gft\"/></ui>";
  ASSERT_EQ(config->SetConfigXml(U16(sample).c_str(), xml.c_str()), S_OK);
  ASSERT_NE(gf::UiConfig::Get().FindSkin("S"), nullptr);
  ASSERT_TRUE(gf::UiConfig::Get().FindSkin("S")->normal.Get());
  EXPECT_TRUE(gf::UiConfig::Get().FindSkin("S")->normal.Get()->NineSlice());
  EXPECT_NE(gf::UiConfig::Get().FindStyle("tab"), nullptr);
  EXPECT_LT(config->SetConfigXml(U16(sample).c_str(), "<ui"), 0);
}

}  // namespace
