#include "DemoSeed.h"

#include <chrono>
#include <ostream>
#include <string>

#include "DemoWorld.h"

namespace Pushctl {

namespace {

using PushRelay::DynamicPost;
using PushRelay::PostOutcome;
using PushRelay::PushRelayStore;
using PushRelay::SharePost;
using PushRelay::SystemPost;

// Demo pictures and links stay on this machine, at the demo web program's port.
struct WebAddresses {
  std::string pictures, pages;
  explicit WebAddresses(unsigned port) {
    const std::string site = "http://127.0.0.1:" + std::to_string(port) + "/";
    pictures = site + "pictures/";
    pages = site + "demo/";
  }
};

constexpr DWORD kMinute = 60;
constexpr DWORD kHour = 60 * kMinute;
constexpr DWORD kDay = 24 * kHour;

struct DemoSystem {
  DWORD ago;
  DWORD subKind;
  DWORD actionKind;
  DWORD appId;
  const char* title;
  const char* body;
  const char* picture;  // one of DemoWorld::kSystemPictures; "" for none
  bool unread;
};

constexpr DemoSystem kSystem[] = {
    {3 * kDay, 1, 1, 0, "欢迎使用消息中心", "在这里查看系统通知、好友分享和应用动态。", "", false},
    {1 * kDay, 2, 3, 2011, "读书会 本周书单", "《小王子》共读开始了，快来划线吧。", "", false},
    {5 * kHour, 2, 1, 2003, "天气小助手 更新到 2.4", "新增逐小时降水预报和空气质量提醒。", "", true},
    {2 * kHour, 3, 2, 2010, "Sky Racer: Canyon Cup this weekend",
     "Race the new canyon track and win a glider skin.", DemoWorld::kSystemPictures[0].data(), true},
    {30 * kMinute, 1, 1, 0, "Scheduled maintenance",
     "The platform restarts for updates on Sunday, 02:00 to 02:30.", "", true},
    {10 * kMinute, 3, 1, 2007, "相册精灵 新滤镜", "“胶片”滤镜上线，一键复古。", DemoWorld::kSystemPictures[1].data(), true},
};

struct DemoDynamic {
  DWORD appId;
  DWORD ago;
  const char* text;
  bool unread;
};

constexpr DemoDynamic kDynamic[] = {
    {2001, 2 * kDay, "今日签到奖励：200 金币。", false},
    {2001, 20 * kHour, "新的星球“蓝莓港”已解锁。", true},
    {2001, 6 * kHour, "Alice 帮你浇了水。", true},
    {2001, 3 * kHour, "小雨 偷走了你 3 颗星星果。", true},
    {2001, 25 * kMinute, "你的番茄成熟了，快去收获吧！", true},
    {2002, 9 * kHour, "Daily puzzle #129 is ready.", true},
    {2002, 40 * kMinute, "You solved puzzle #128 in 2:41, a new best!", true},
    {2004, 10 * kHour, "Tomorrow: dentist at 9:30, bring the insurance card.", true},
    {2005, 1 * kDay, "阿杰 分享的歌单《夏夜》更新了 5 首歌。", false},
    {2006, 1 * kDay, "Puzzle of the day: mate in 2.", false},
    {2006, 4 * kHour, "Emma accepted your challenge.", true},
    {2006, 15 * kMinute, "Tom played e4. Your move.", true},
    {2008, 7 * kHour, "Your 7-day streak is waiting. Keep it going!", true},
    {2009, 2 * kDay, "记账提醒：今天还没有记账哦。", false},
    {2009, 1 * kDay, "本月餐饮支出已超过预算的 80%。", false},
    {2010, 5 * kHour, "New glider unlocked: Swift Kestrel.", true},
    {2010, 1 * kHour, "Your ghost lap was beaten by Jack.", true},
    {2012, 50 * kMinute, "Jack saved your \"Mapo Tofu\" recipe.", true},
};

// Shielded after its messages are posted, so the demo shows a shielded app.
using DemoWorld::kShieldedApp;

struct DemoShare {
  bool mine;
  DWORD appId;
  DWORD shareKind;
  DWORD friendNumber;
  DWORD ago;
  const char* words;
  const char* picture;  // share kind 2: one of DemoWorld::kSharePictures
  const char* appName;  // share kind 2
  const char* description;
  bool unread;
};

// Friends' shares: one app shared by eleven friends (the row's strip is full),
// one by five, two with pictures of their own, two by one friend each. The
// user's own: one sent to all eight of the first friends, two of one app.
constexpr DemoShare kShares[] = {
    {false, 2005, 1, 300101, 7 * kHour, "这个歌单太好听了。", "", "", "", false},
    {false, 2005, 1, 300102, 6 * kHour, "Great for late nights.", "", "", "", false},
    {false, 2005, 1, 300103, 5 * kHour, "一起听歌吧！", "", "", "", false},
    {false, 2005, 1, 300104, 4 * kHour, "Found my summer playlist here.", "", "", "", false},
    {false, 2005, 1, 300106, 3 * kHour, "Emma's picks are in.", "", "", "", false},
    {false, 2005, 1, 300107, 150 * kMinute, "老歌新听。", "", "", "", false},
    {false, 2005, 1, 300108, 2 * kHour, "Jack approves.", "", "", "", true},
    {false, 2005, 1, 300109, 90 * kMinute, "下班路上听这个。", "", "", "", true},
    {false, 2005, 1, 300110, 1 * kHour, "So good on a rainy day.", "", "", "", true},
    {false, 2005, 1, 300111, 40 * kMinute, "推荐给你。", "", "", "", true},
    {false, 2005, 1, 300112, 10 * kMinute, "Play the third song first!", "", "", "", true},
    {false, 2007, 2, 300106, 30 * kMinute, "看看我拍的！", "emma-film.png", "相册精灵 · 胶片合集",
     "Emma 的胶片风格照片集", true},
    {false, 2001, 1, 300101, 2 * kDay, "一起来种菜吧！", "", "", "", false},
    {false, 2001, 1, 300102, 8 * kHour, "My farm is on fire (in a good way).", "", "", "", true},
    {false, 2001, 1, 300103, 5 * kHour, "来我的星球做客。", "", "", "", true},
    {false, 2001, 1, 300107, 2 * kHour, "番茄熟了。", "", "", "", true},
    {false, 2001, 1, 300105, 45 * kMinute, "帮我浇水呀，谢谢！", "", "", "", true},
    {false, 2012, 2, 300108, 2 * kHour + 10 * kMinute, "Try the pancakes!", "sunday-brunch.png",
     "Recipe Box · Sunday Brunch", "Jack's brunch menu for six", false},
    {false, 2006, 1, 300104, 3 * kHour, "Rematch tonight?", "", "", "", true},
    {false, 2011, 1, 300107, 1 * kDay, "这本书很适合你。", "", "", "", false},
    {true, 2007, 2, 300101, 6 * kHour, "春天来了！", "my-spring.png", "相册精灵 · 春日", "我的春日相册", false},
    {true, 2007, 2, 300102, 6 * kHour - 1 * kMinute, "Spring is here!", "my-spring.png", "相册精灵 · 春日",
     "我的春日相册", false},
    {true, 2007, 2, 300103, 6 * kHour - 2 * kMinute, "春天来了！", "my-spring.png", "相册精灵 · 春日",
     "我的春日相册", false},
    {true, 2007, 2, 300104, 6 * kHour - 3 * kMinute, "Spring is here!", "my-spring.png", "相册精灵 · 春日",
     "我的春日相册", false},
    {true, 2007, 2, 300105, 6 * kHour - 4 * kMinute, "春天来了！", "my-spring.png", "相册精灵 · 春日",
     "我的春日相册", false},
    {true, 2007, 2, 300106, 6 * kHour - 5 * kMinute, "Spring is here!", "my-spring.png", "相册精灵 · 春日",
     "我的春日相册", false},
    {true, 2007, 2, 300107, 6 * kHour - 6 * kMinute, "春天来了！", "my-spring.png", "相册精灵 · 春日",
     "我的春日相册", false},
    {true, 2007, 2, 300108, 6 * kHour - 7 * kMinute, "Spring is here!", "my-spring.png", "相册精灵 · 春日",
     "我的春日相册", false},
    {true, 2003, 1, 300101, 3 * kDay, "下雨记得带伞。", "", "", "", false},
    {true, 2003, 1, 300103, 3 * kDay - 5 * kMinute, "这个天气应用很准。", "", "", "", false},
    {true, 2008, 1, 300102, 1 * kDay, "Let's race to a 30-day streak.", "", "", "", false},
};

std::string Param(const char* kind, DWORD appId, size_t index) {
  return "from=" + std::string(kind) + "&app=" + std::to_string(appId) + "&item=" + std::to_string(index + 1);
}

bool Posted(PostOutcome outcome) {
  return outcome == PostOutcome::Posted;
}

bool SeedAll(PushRelayStore& store, DWORD now, const WebAddresses& web) {
  for (MsgKind kind : {MsgKind::System, MsgKind::Dynamic, MsgKind::Share, MsgKind::MyShare})
    store.Clear(kind);
  for (const DemoWorld::App& app : DemoWorld::kApps)
    if (!store.SetShielded(app.id, false)) return false;

  for (size_t i = 0; i < std::size(kSystem); ++i) {
    const DemoSystem& s = kSystem[i];
    SystemPost post{.time = now - s.ago, .title = s.title, .body = s.body};
    if (*s.picture) post.pictureUrl = web.pictures + s.picture;
    post.linkUrl = web.pages + "news/" + std::to_string(i + 1) + ".html";
    post.appId = s.appId;
    if (s.appId) post.launchParam = Param("system", s.appId, i);
    post.subKind = s.subKind;
    post.actionKind = s.actionKind;
    post.unread = s.unread;
    if (!store.PostSystem(post)) return false;
  }
  for (size_t i = 0; i < std::size(kDynamic); ++i) {
    const DemoDynamic& d = kDynamic[i];
    DynamicPost post{.appId = d.appId, .time = now - d.ago, .text = d.text};
    post.pushParam = Param("dynamic", d.appId, i);
    post.unread = d.unread;
    if (!Posted(store.PostDynamic(post))) return false;
  }
  for (size_t i = 0; i < std::size(kShares); ++i) {
    const DemoShare& s = kShares[i];
    SharePost post{.mine = s.mine, .appId = s.appId, .shareKind = s.shareKind, .friendId = s.friendNumber};
    post.time = now - s.ago;
    post.words = s.words;
    post.shareParam = Param(s.mine ? "myshare" : "share", s.appId, i);
    if (*s.picture) post.pictureUrl = web.pictures + s.picture;
    post.appName = s.appName;
    post.description = s.description;
    post.unread = s.unread;
    if (!Posted(store.PostShare(post))) return false;
  }
  return store.SetShielded(kShieldedApp, true).has_value();
}

}  // namespace

bool SeedDemo(PushRelayStore& store, DWORD now, unsigned webPort, std::ostream& out) {
  if (now == 0)
    now = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  const WebAddresses web(webPort);
  if (!store.InBatch([&] { return SeedAll(store, now, web); })) return false;
  out << "seeded " << std::size(kSystem) << " system messages, " << std::size(kDynamic)
      << " dynamic messages, " << std::size(kShares) << " shares; app " << kShieldedApp << " shielded\n";
  return true;
}

}  // namespace Pushctl
