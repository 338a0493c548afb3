// The demo world that `pushctl seed-demo` posts messages about: the apps and the
// friends, by the ids and numbers the messages carry. The platform world seeds its
// apps catalog and friends from these same tables, so that every demo message
// names an app and a friend the world knows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace DemoWorld {

struct App {
  std::uint32_t id;
  std::string_view name;
  std::string_view category;
  std::string_view maker;
  std::string_view description;
};

struct Friend {
  std::uint32_t number;  // the friend's account number
  std::string_view nickname;
  std::string_view givenName;
  std::uint32_t headPicture;  // built-in head picture number (Data/Head/<n>.png)
};

// The app whose dynamic messages the demo shows shielded: in the store and by
// its own roaming flag in the world, which are one fact.
inline constexpr std::uint32_t kShieldedApp = 2010;

inline constexpr std::array<App, 12> kApps{{
    {2001, "星际农场", "游戏", "Lumen Works", "在星球之间种菜、养牛、开商店的休闲农场。"},
    {2002, "Pixel Puzzle", "Games", "Brightside Studio", "Slide the tiles until the picture comes back."},
    {2003, "天气小助手", "工具", "云朵科技", "逐小时天气、空气质量和穿衣建议。"},
    {2004, "Daily Notes", "Productivity", "Quiet Desk", "A notebook that opens on today's page."},
    {2005, "音乐盒", "音乐", "和弦工作室", "收藏歌单，和好友一起听歌。"},
    {2006, "Chess Club", "Games", "Knight Labs", "Play friends or the daily puzzle."},
    {2007, "相册精灵", "图像", "光影互动", "自动整理照片，一键拼图。"},
    {2008, "Word Sprint", "Education", "Letterbox", "Five minutes of vocabulary a day."},
    {2009, "记账本", "生活", "小算盘", "记下每一笔开销，月底一目了然。"},
    {2010, "Sky Racer", "Games", "Tailwind", "Race gliders through canyon winds."},
    {2011, "读书会", "阅读", "书香网络", "和朋友一起读书、划线、写书评。"},
    {2012, "Recipe Box", "Lifestyle", "Warm Kitchen", "Recipes that scale to the people at your table."},
}};

inline constexpr std::array<Friend, 12> kFriends{{
    {300101, "小雨", "王小雨", 3},
    {300102, "Alice", "Alice Chen", 7},
    {300103, "阿杰", "李杰", 12},
    {300104, "Tom", "Tom Parker", 21},
    {300105, "晓明", "张晓明", 5},
    {300106, "Emma", "Emma Liu", 9},
    {300107, "老周", "周建国", 15},
    {300108, "Jack", "Jack Wu", 30},
    {300109, "小林", "林小满", 18},
    {300110, "Mia", "Mia Zhang", 25},
    {300111, "大伟", "刘大伟", 33},
    {300112, "Leo", "Leo Sun", 37},
}};

// The pictures that shares of kind 2 and the system messages of the picture
// style carry: drawn by the platform's art program into
// <root>/Data/DemoWeb/pictures/, which the demo's web program serves under
// "pictures/" on 127.0.0.1 at kWebPort (the seeded messages may name another port).
inline constexpr unsigned kWebPort = 47110;
inline constexpr std::array<std::string_view, 3> kSharePictures{"emma-film.png", "sunday-brunch.png",
                                                                "my-spring.png"};
inline constexpr std::array<std::string_view, 2> kSystemPictures{"canyon-cup.png", "film-filter.png"};

}  // namespace DemoWorld
