// The main window on the share, my-share and dynamic tabs, each figure next to
// its floor in one run:
//  - the open (markup, tabs, the page reading its 50 rows from the store, the
//    rows laid out, one paint, teardown), cold (the framework's text layouts
//    and decoded pictures dropped first) and warm, against Pango and Cairo
//    doing the same text and picture work straight: the rows' texts at the
//    widths the rows draw them, their avatars, frames, icons, buttons and
//    separators decoded once and drawn for the rows in view;
//  - the open with 10^5 messages of the tab's kind in the store against the
//    open with 50, in time and in peak memory.
// Each tab's 50 messages make 50 rows, of 50 apps the platform knows; the
// 10^5 are older, read and of other apps, so both stores show the same rows.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>
#include <zelvo/host/AppExports.h>

#include "../BenchRatios.h"
#include "RowsFloor.h"
#include "WindowFloor.h"
#include "ZelvoState.h"
#include "apphost/AppHost.h"
#include "apphost/PlatformFileSystems.h"
#include "apphost/WorldResponder.h"
#include "hosting/AppModule.h"
#include "hosting/AppPackage.h"
#include "lists/ComposedAvatars.h"
#include "lists/DynamicMsgPage.h"
#include "lists/MyShareMsgPage.h"
#include "lists/ShareMsgPage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "model/FriendAvatar.h"
#include "pushstore/MsgCenterHub.h"
#include "support/StoreSeed.h"
#include "support/TestRoot.h"

namespace {

constexpr int kMessages = 50;
constexpr int kHugeStore = 100000;
constexpr DWORD kNewestTime = 1800000000;
constexpr DWORD kFirstApp = 3000;
constexpr DWORD kFirstFriend = 400001;
constexpr DWORD kFriends = 12;
// Where the 10^5 go: older, to apps of their own.
constexpr SeedSpread kOlder{.firstTime = 1700000000, .firstApp = 100000, .apps = 5000,
                            .firstFriend = kFirstFriend, .friends = kFriends};
constexpr SeedSpread kShown{.firstTime = kNewestTime - kMessages, .firstApp = kFirstApp, .apps = kMessages,
                            .firstFriend = kFirstFriend, .friends = kFriends};

bool WriteSquarePng(const std::filesystem::path& file, int side, double shade) {
  std::filesystem::create_directories(file.parent_path());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, shade, 0.5, 1 - shade);
  cairo_paint(cr);
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

// The apps of the shown rows, each with icons of its own, and the friends who
// share them, each with a head picture.
bool SeedWorld(const std::filesystem::path& root) {
  ZelvoState::World* world = ZelvoState::OpenSharedWorld(root);
  if (!world) return false;
  const char* names[] = {"Garden Planet", "Sky Racer", "Puzzle Box", "Chess Club", "Song Book"};
  for (DWORD i = 0; i < kMessages; ++i) {
    ZelvoState::AppInfo app;
    app.id = kFirstApp + i;
    app.name = std::string(names[i % std::size(names)]) + " " + std::to_string(app.id);
    app.category = "Games";
    app.maker = "Studio " + std::to_string(i);
    app.version = "1.0." + std::to_string(i);
    app.description = "A small game to play with friends in a few minutes a day.";
    app.icon16 = "Data/AppIcons/" + std::to_string(app.id) + "_16.png";
    app.icon48 = "Data/AppIcons/" + std::to_string(app.id) + "_48.png";
    app.installed = i % 3 == 0;
    const double shade = double(i) / kMessages;
    if (!WriteSquarePng(root / app.icon16, 16, shade) || !WriteSquarePng(root / app.icon48, 48, shade) ||
        !world->PutApp(app))
      return false;
  }
  for (DWORD i = 0; i < kFriends; ++i) {
    ZelvoState::FriendInfo person;
    person.id = kFirstFriend + i;
    person.key = 8001 + i;
    person.nickname = "Friend " + std::to_string(i + 1);
    person.givenName = i % 2 ? "Given name " + std::to_string(i + 1) : "";
    person.headPicture = static_cast<std::uint16_t>(i);
    if (!WriteSquarePng(root / "Data" / "Head" / (std::to_string(i + 1) + ".png"), 48, double(i) / kFriends) ||
        !world->PutFriend(person))
      return false;
  }
  return true;
}

bool SeedStore(const std::filesystem::path& data, int count, const SeedSpread& spread, const std::string& prefix) {
  return SeedDynamicMessages(data, count, spread, prefix) && SeedShares(data, false, count, spread, prefix) &&
         SeedShares(data, true, count, spread, prefix);
}

// One platform root with 50 messages of each kind and a started app, for the run.
struct Stage {
  TestRoot root;
  AppHost host;
  // The host answers the app's questions about apps from the world, as the platform's host does.
  std::unique_ptr<WorldResponder> responder;
  bool ready = false;
  Stage() {
    root.InstallPlatform();
    root.UseAsBinPath();
    RegisterPlatformFileSystems(root.Path().string(), "messagecenter");
    GFSetBackend("headless");
    KVRunLoop::Instance().UseManualClock();
    if (!SeedWorld(root.Path()) || !SeedStore(root.Path() / "Data", kMessages, kShown, "Message ")) return;
    responder = std::make_unique<WorldResponder>(host, *ZelvoState::SharedWorld());
    ready = Startup(&host, 1001) && LoadPackage(PackagePath());
  }
  ~Stage() {
    Cleanup();
    responder.reset();
    ZelvoState::CloseSharedWorld();
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

bool Ready(benchmark::State& state) {
  if (!TheStage().ready) state.SkipWithError("the platform root could not be set up");
  return TheStage().ready;
}

// The window open on the tab, its rows made and painted; `look` sees it
// before it goes.
// Each open in a turn of the run loop of its own, as a user's click opens the
// window: what the app and the framework hold for one turn is not reused.
template <class Look>
void Open(MsgKind kind, Look look) {
  KVRunLoop::Instance().RunOnce(0);
  MsgCenterHub::Instance().SetCurrentKind(ToNumber(kind));
  MsgManagerWnd window;
  if (!window.Create()) return;
  window.Activate(kind);
  // The my-shares page reads its rows a millisecond after it is shown.
  if (kind == MsgKind::MyShare) {
    KVRunLoop::Instance().AdvanceClock(1);
    KVRunLoop::Instance().RunOnce(0);
  }
  GFPaintPending();
  look(window);
  window.Destroy();
}

void OpenPaintClose(MsgKind kind) {
  Open(kind, [](MsgManagerWnd&) {});
}

// ---- what the rows draw ----

std::string Native(const std::u16string& path) {
  return FS::ResolvePathOrEmpty(path.c_str());
}
std::string Resource(const char* name) {
  return TheStage().root.AppFolder().string() + "/Bundle/Res/" + name;
}
std::string Utf8(const std::u16string& text) {
  return Util::Convert::Utf16ToUtf8(text);
}

std::string HeadPicture(DWORD friendId) {
  const auto person = ZelvoState::SharedWorld()->Friend(friendId);
  return Native(FriendAvatar::HeadPicturePath(person ? person->headPicture : 0, FriendAvatar::HeadPictureSize::Normal));
}

// With ZELVO_FLOOR_SHOTS naming a folder, the window as the floor was taken
// from, to set beside the floor's own picture.
void SnapshotIfAsked(MsgManagerWnd& window, const std::string& name) {
  if (const char* folder = std::getenv("ZELVO_FLOOR_SHOTS"))
    window.Window()->SaveSnapshot((std::filesystem::path(folder) / (name + "-window.png")).c_str());
}

using bench::AddChildTexts;
using bench::AddElementTexts;

constexpr DWORD kWrap = GF_DT_WORDBREAK | GF_DT_END_ELLIPSIS;
constexpr DWORD kLine = GF_DT_SINGLELINE | GF_DT_END_ELLIPSIS;

std::vector<bench::FloorRow> ShareRows(bench::FloorRow& chrome) {
  std::vector<bench::FloorRow> rows;
  Open(MsgKind::Share, [&](MsgManagerWnd& window) {
    SnapshotIfAsked(window, "Share");
    chrome = bench::MainWindowChrome(window.Window(), Resource(""));
    auto* page = static_cast<ShareMsgPage*>(window.Page(MsgKind::Share));
    const std::string frame = Resource("headcover_normal.gft"), bubble = Resource("bg_tanchukuang_small.gft"),
                      line = Resource("line_1.png");
    for (ShareMsgItemCtrl* row : page->Rows()) {
      const ShareMsg* msg = row->Msg();
      if (!msg || msg->FriendEntries().empty()) continue;
      const FriendEntry& first = *msg->FriendEntries().front();
      const bench::Placed at = bench::PlaceIn(row, window.Window());
      const auto& p = row->Parts();
      auto in = [&](const RECT& r) { return bench::Offset(r, at.dx, at.dy); };
      bench::FloorRow r{
          .texts = {{Utf8(first.DisplayName()), 700, in(p.name), kLine},
                    {Utf8(first.TimeText()), 400, in(p.time), kLine},
                    {Utf8(first.ShareWords()), 400, in(p.words), kWrap},
                    {Utf8(msg->AppName()), 700, in(p.appName), kLine},
                    {Utf8(row->DetailText()), 400, in(p.detail), kWrap},
                    {Utf8(BundleText(u"MSG_CENTER_APP_SHARE")), 400, in(p.link), kWrap}},
          .pictures = {{HeadPicture(first.FriendId()), in(p.avatar)},
                       {frame, in(p.avatar)},
                       {bubble, in(p.bubble)},
                       {Native(msg->AppIconPath()), in(p.appIcon)},
                       {line, in(p.separator)}},
          .inView = at.inView};
      // The button: its text, and its skin's picture for the app installed or not.
      if (IGFControl* action = row->ActionButton()) {
        LPCWSTR text = nullptr;
        const bool opens = SUCCEEDED(action->GetText(&text)) && text && BundleText(u"MSG_CENTER_APP_OPEN") == text;
        r.pictures.push_back({Resource(opens ? "btn_open_normal.png" : "btn_install_normal.png"),
                              bench::RectIn(action, window.Window())});
      }
      AddChildTexts(row, window.Window(), r);
      rows.push_back(std::move(r));
    }
  });
  return rows;
}

std::vector<bench::FloorRow> MyShareRows(bench::FloorRow& chrome) {
  std::vector<bench::FloorRow> rows;
  Open(MsgKind::MyShare, [&](MsgManagerWnd& window) {
    SnapshotIfAsked(window, "MyShare");
    chrome = bench::MainWindowChrome(window.Window(), Resource(""));
    auto* page = static_cast<MyShareMsgPage*>(window.Page(MsgKind::MyShare));
    const std::string frame = Resource("headcover_normal.gft"), line = Resource("line_1.png");
    for (MyShareMsgItemCtrl* row : page->Rows()) {
      const MyShareMsg* msg = row->Msg();
      if (!msg) continue;
      const bench::Placed at = bench::PlaceIn(row, window.Window());
      const auto& p = row->Parts();
      auto in = [&](const RECT& r) { return bench::Offset(r, at.dx, at.dy); };
      bench::FloorRow r{
          .texts = {{Utf8(msg->AppName()), 700, in(p.appName), kLine},
                    {Utf8(msg->LatestShareTimeText()), 400, in(p.time), kLine},
                    {Utf8(row->DetailText()), 400, in(p.detail), kWrap},
                    {Utf8(u"我分享过该应用给:"), 400, in(p.label), kLine},
                    {Utf8(BundleText(u"MSG_CENTER_SHARE_AGAIN")), 400, in(p.link), kWrap}},
          .pictures = {{Native(msg->AppIconPath()), in(p.appIcon)}, {line, in(p.separator)}},
          .inView = at.inView};
      const auto& entries = msg->FriendEntries();
      for (std::size_t i = 0; i < entries.size() && i < msg->EntryLimit(); ++i) {
        r.pictures.push_back({HeadPicture(entries[i]->FriendId()), in(row->AvatarSquare(i))});
        r.pictures.push_back({frame, in(row->AvatarSquare(i))});
      }
      if (entries.size() >= msg->EntryLimit()) {
        const LONG x = MyShareMsgItemCtrl::kAvatarLeft + MyShareMsgItemCtrl::kAvatarStep * LONG(msg->EntryLimit());
        r.texts.push_back({Utf8(u"等好友"), 400, in(RECT{x, p.y + 11, x + 48, p.y + 39}), kLine});
      }
      rows.push_back(std::move(r));
    }
  });
  return rows;
}

std::vector<bench::FloorRow> DynamicRows(bench::FloorRow& chrome) {
  std::vector<bench::FloorRow> rows;
  Open(MsgKind::Dynamic, [&](MsgManagerWnd& window) {
    SnapshotIfAsked(window, "Dynamic");
    chrome = bench::MainWindowChrome(window.Window(), Resource(""));
    auto* page = static_cast<DynamicMsgPage*>(window.Page(MsgKind::Dynamic));
    for (DynamicMsgItemCtrl* row : page->Rows()) {
      const DynamicMsg* msg = row->Msg();
      if (!msg) continue;
      const bench::Placed at = bench::PlaceIn(row, window.Window());
      bench::FloorRow r{.inView = at.inView};
      ComPtr<IGFElement> image, separator;
      row->FindChild(u"MsgImage", IGFElement::iid, image.PutVoid());
      row->FindChild(u"MsgSeparator", IGFElement::iid, separator.PutVoid());
      if (image) r.pictures.push_back({Native(msg->LargeIconPath()), bench::RectIn(image.Get(), window.Window())});
      if (separator) r.fills.push_back(bench::RectIn(separator.Get(), window.Window()));
      AddChildTexts(row, window.Window(), r);
      rows.push_back(std::move(r));
    }
  });
  return rows;
}

// ---- the benchmarks ----

struct Tab {
  const char* name;
  MsgKind kind;
  std::vector<bench::FloorRow> (*rows)(bench::FloorRow& chrome);
};
constexpr Tab kTabs[] = {{"Share", MsgKind::Share, ShareRows},
                         {"MyShare", MsgKind::MyShare, MyShareRows},
                         {"Dynamic", MsgKind::Dynamic, DynamicRows}};

const bench::RowsFloor& FloorOf(const Tab& tab) {
  static std::map<MsgKind, bench::RowsFloor> floors;
  auto found = floors.find(tab.kind);
  if (found == floors.end()) {
    bench::FloorRow chrome;
    std::vector<bench::FloorRow> rows = tab.rows(chrome);
    found = floors.emplace(tab.kind, bench::RowsFloor(tab.name, std::move(chrome), std::move(rows))).first;
  }
  return found->second;
}

void OpenCold(benchmark::State& state, const Tab* tab) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    GFDropCaches();
    ComposedAvatars::ForgetKept();
    OpenPaintClose(tab->kind);
  }
}

// Also counts the app's calls to the host in one open, by name.
void OpenWarm(benchmark::State& state, const Tab* tab) {
  if (!Ready(state)) return;
  OpenPaintClose(tab->kind);
  CallJournal& journal = TheStage().host.Journal();
  journal.Clear();
  OpenPaintClose(tab->kind);
  std::map<std::string, int> calls;
  for (const std::string& line : journal.Lines()) {
    // "STYLE API caller=N FIELD ..."
    std::istringstream words(line);
    std::string style, name;
    words >> style >> name;
    ++calls[name];
  }
  for (const auto& [name, count] : calls) state.counters["calls_" + name] = count;
  journal.Clear();
  for (auto _ : state) OpenPaintClose(tab->kind);
}

void FloorCold(benchmark::State& state, const Tab* tab) {
  if (!Ready(state)) return;
  FloorOf(*tab).RunCold(state);
  state.counters["rows_in_view"] = 0;
  for (const bench::FloorRow& row : FloorOf(*tab).Rows()) state.counters["rows_in_view"] += row.inView ? 1 : 0;
}

void FloorWarm(benchmark::State& state, const Tab* tab) {
  if (!Ready(state)) return;
  FloorOf(*tab).RunWarm(state);
}

void OpenWith50(benchmark::State& state, const Tab* tab) {
  if (!Ready(state)) return;
  bench::OpenMeasured(state, [tab] { OpenPaintClose(tab->kind); });
}

void OpenWith100000(benchmark::State& state, const Tab* tab) {
  if (!Ready(state)) return;
  static bool seeded = SeedStore(TheStage().root.Path() / "Data", kHugeStore - kMessages, kOlder, "Older message ");
  if (!seeded) return state.SkipWithError("the store was not filled");
  KVRunLoop::Instance().RunOnce(0);
  TheStage().host.RunPending();
  bench::OpenMeasured(state, [tab] { OpenPaintClose(tab->kind); });
}

// The window on a tab without messages (the system tab here): what every
// tab's open costs before its rows.
void BM_WindowOpenWarm(benchmark::State& state) {
  if (!Ready(state)) return;
  OpenPaintClose(MsgKind::System);
  for (auto _ : state) OpenPaintClose(MsgKind::System);
}

std::string Name(const char* what, const Tab& tab) {
  return std::string("BM_") + tab.name + what;
}

}  // namespace

int main(int argc, char** argv) {
  // The app builds its platform library paths from the bin path when it is
  // loaded, as the host sets it before: without it here, every clock read
  // would look for the engine library anew.
  if (!std::getenv("ZelvoBinPath")) {
    setenv("ZelvoBinPath", ZELVO_TEST_BIN, 1);
    execv("/proc/self/exe", argv);
  }
  benchmark::Initialize(&argc, argv);
  std::vector<bench::Ratio> ratios;
  benchmark::RegisterBenchmark("BM_WindowOpenWarm", BM_WindowOpenWarm)->Unit(benchmark::kMicrosecond);
  for (const Tab& tab : kTabs) {
    benchmark::RegisterBenchmark(Name("OpenCold", tab).c_str(), OpenCold, &tab)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("FloorCold", tab).c_str(), FloorCold, &tab)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("OpenWarm", tab).c_str(), OpenWarm, &tab)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("FloorWarm", tab).c_str(), FloorWarm, &tab)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(Name("OpenWith50", tab).c_str(), OpenWith50, &tab)->Unit(benchmark::kMicrosecond);
    const std::string label = std::string(tab.name) + ": ";
    ratios.push_back({label + "open cold vs its floor", Name("OpenCold", tab), Name("FloorCold", tab), ""});
    ratios.push_back({label + "open warm vs its floor", Name("OpenWarm", tab), Name("FloorWarm", tab), ""});
    ratios.push_back({label + "open, 10^5 messages vs 50: time", Name("OpenWith100000", tab), Name("OpenWith50", tab), ""});
    ratios.push_back({label + "open, 10^5 messages vs 50: peak KiB", Name("OpenWith100000", tab),
                      Name("OpenWith50", tab), "peak_KiB"});
  }
  // After every open on the small store: the 10^5 are added at the first of these.
  for (const Tab& tab : kTabs)
    benchmark::RegisterBenchmark(Name("OpenWith100000", tab).c_str(), OpenWith100000, &tab)
        ->Unit(benchmark::kMicrosecond);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print(ratios);
  benchmark::Shutdown();
  return 0;
}
