// How-long-ago texts: the range boundaries, calendar months in local time, and
// the engine's clock when no current time is given, and the texts a batch keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <zelvo/groundwork/KVStringBundle.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "ModelTestSupport.h"
#include "model/RelativeTimeText.h"

namespace {

using namespace model_test;

constexpr DWORD kMinute = 60, kHour = 3600, kDay = 86400;

// TZ and tzset act on the whole process, so a zone set here stays in force for whatever runs next
// until another call replaces it. The 1 lets setenv overwrite a zone that is already set.
void UseTimeZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

// Seconds since 1970 of a UTC calendar moment.
DWORD Utc(int year, int month, int day, int hour = 12, int minute = 0) {
  // The empty braces zero the seconds and all other fields. tm_year counts from 1900 and tm_mon
  // from 0, so 3 March 2025 goes in as 125, 2, 3. timegm reads the fields as UTC whatever TZ says,
  // so UseTimeZone never shifts the moments built here.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<DWORD>(timegm(&t));
}

class ModelRelativeTime : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTimeTexts();
    UseTimeZone("UTC0");
  }
  // One test moves the process to another zone. This sets UTC0 again even when that test fails,
  // but does not bring back a zone the environment had before.
  void TearDown() override { UseTimeZone("UTC0"); }
};

TEST_F(ModelRelativeTime, RangeBoundaries) {
  const DWORD now = 1'700'000'000;
  struct Case {
    DWORD elapsed;
    std::u16string want;
  };
  // The cases sit on both sides of each range's edge: 5 seconds is still "now" and 6 the first to
  // be counted. Units round down, so 3599 seconds is 59 minutes and 86399 seconds is 23 hours. One
  // second short of 30 days is still told in days.
  const Case cases[] = {
      {0, u"now"},    {5, u"now"},   {6, u"6s"},         {59, u"59s"},  {60, u"1m"},
      {3599, u"59m"}, {3600, u"1h"}, {kDay - 1, u"23h"}, {kDay, u"1d"}, {30 * kDay - 1, u"29d"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RelativeTimeText(now - c.elapsed, now), c.want) << "elapsed " << c.elapsed;

  // DWORD is unsigned, so now - (now + 1) would wrap to 4294967295 seconds, over a century. A
  // later time has to be told apart before anything is subtracted.
  EXPECT_EQ(RelativeTimeText(now + 1, now), u"now") << "a time in the future";
  EXPECT_EQ(RelativeTimeText(0xFFFFFFFFu, 1), u"now") << "far in the future";
}

TEST_F(ModelRelativeTime, CalendarMonths) {
  struct Case {
    const char* name;
    DWORD time;
    DWORD now;
    std::u16string want;
  };
  // A month counts only once its day is reached: 31 Jan to 3 Mar spans two month numbers, but 3 is
  // before 31, so one is left. 1 Jan to 31 Jan gives none by that count, yet 30 days have passed,
  // so the text starts at "1mo". Years round down: 25 months is "2y". Time 0 is taken as a real
  // moment: 55 years and 5 months before June 2025.
  const Case cases[] = {
      {"31 Jan to 3 Mar, 31 days", Utc(2025, 1, 31), Utc(2025, 3, 3), u"1mo"},
      {"1 Jan to 31 Jan, 30 days", Utc(2025, 1, 1), Utc(2025, 1, 31), u"1mo"},
      {"two months to the day", Utc(2025, 1, 15), Utc(2025, 3, 15), u"2mo"},
      {"eleven months", Utc(2024, 1, 10), Utc(2024, 12, 10), u"11mo"},
      {"a year", Utc(2024, 1, 10), Utc(2025, 1, 10), u"1y"},
      {"a day short of a year", Utc(2024, 1, 10), Utc(2025, 1, 9), u"11mo"},
      {"25 months", Utc(2022, 1, 10), Utc(2024, 2, 10), u"2y"},
      {"from 1970", 0, Utc(2025, 6, 1), u"55y"},
  };
  for (const Case& c : cases) EXPECT_EQ(RelativeTimeText(c.time, c.now), c.want) << c.name;
}

TEST_F(ModelRelativeTime, CalendarMonthsCountInLocalTime) {
  // 15 Jan 20:00 UTC to 15 Mar 10:00 UTC: in UTC the days match (2 months);
  // nine hours east the message is of 16 Jan and "now" still 15 Mar (1 month).
  const DWORD time = Utc(2025, 1, 15, 20);
  const DWORD now = Utc(2025, 3, 15, 10);
  EXPECT_EQ(RelativeTimeText(time, now), u"2mo");
  // POSIX zone strings count hours west of Greenwich, so minus nine means nine hours east.
  UseTimeZone("JST-9");
  EXPECT_EQ(RelativeTimeText(time, now), u"1mo");
}

TEST_F(ModelRelativeTime, NowComesFromTheEngineClock) {
  auto setNow = EngineFake<FakeSetNowFn>("FakeSetNow");
  ASSERT_NE(setNow, nullptr);
  setNow(500'000);
  EXPECT_EQ(PlatformNow(), 500'000u);
  EXPECT_EQ(RelativeTimeText(500'000 - 90), u"1m");
  // A current time of 0 means the same as none given: the engine's clock is asked.
  EXPECT_EQ(RelativeTimeText(500'000 - 90, 0), u"1m");
  // Now 3690 seconds have passed, which rounds down to one hour.
  setNow(500'000 + kHour);
  EXPECT_EQ(RelativeTimeText(500'000 - 90), u"1h");
}

TEST_F(ModelRelativeTime, BatchAsksTheEngineClockOnce) {
  auto setNow = EngineFake<FakeSetNowFn>("FakeSetNow");
  ASSERT_NE(setNow, nullptr);
  setNow(500'000);
  {
    const TimeTextsBatch batch;
    EXPECT_EQ(RelativeTimeText(500'000 - 90), u"1m");
    // The clock moves while the batch lives. The next text still counts 90 seconds, from the
    // moment the batch holds, while the one after it counts 86490 seconds from the time passed in.
    setNow(500'000 + kHour);
    EXPECT_EQ(RelativeTimeText(500'000 - 90), u"1m") << "the batch's moment";
    EXPECT_EQ(RelativeTimeText(500'000 - 90, 500'000 + kDay), u"1d") << "a time given is taken";
  }
  EXPECT_EQ(RelativeTimeText(500'000 - 90), u"1h") << "after the batch";
}

TEST_F(ModelRelativeTime, TemplatesWithoutTheirPlaceholderOrNoBundle) {
  // The text for now is empty, the one for seconds has no placeholder to fill, and minutes have no
  // text at all.
  const std::string texts = "Time_Item_Now=\nTime_Item_Second=moments ago\n";
  ASSERT_EQ(KVStringBundle::LoadBundleTexts(u"platform", texts.data(), texts.size(), nullptr, 0), S_OK);
  EXPECT_EQ(RelativeTimeText(100, 110), u"moments ago");
  EXPECT_EQ(RelativeTimeText(100, 101), u"");
  // The texts loaded in SetUp had a minute form, so the load above must have replaced them whole;
  // a missing template gives an empty text.
  EXPECT_EQ(RelativeTimeText(100, 100 + kMinute), u"");
}

TEST_F(ModelRelativeTime, BatchGivesEachNumberItsOwnFormAndEndsWithItsTexts) {
  const std::string english =
      "Time_Item_Now=now\nTime_Item_Minute.one={MINUTE} minute\nTime_Item_Minute.other={MINUTE} minutes\n"
      "Time_Item_Day={DAY}d\n";
  ASSERT_EQ(KVStringBundle::LoadBundleTexts(u"platform", english.data(), english.size(), nullptr, 0, 1033), S_OK);
  const DWORD now = 1'700'000'000;
  struct Case {
    DWORD elapsed;
    std::u16string want;
  };
  // One minute comes before and after two minutes, so a batch that kept one template per unit, and
  // not per number form, would fail here. Days have a single form, which serves 1 and 3 alike.
  const Case cases[] = {
      {kMinute, u"1 minute"}, {2 * kMinute, u"2 minutes"}, {kMinute + 30, u"1 minute"},
      {kDay, u"1d"},          {3 * kDay, u"3d"},           {0, u"now"},
  };
  {
    const TimeTextsBatch batch;
    // Twice over: the second pass takes what the first kept.
    for (int pass = 0; pass < 2; ++pass)
      for (const Case& c : cases)
        EXPECT_EQ(RelativeTimeText(now - c.elapsed, now), c.want) << "elapsed " << c.elapsed << ", pass " << pass;
  }

  // Another language after the batch shows in the next one, and outside any.
  const std::string other = "Time_Item_Now=gerade eben\nTime_Item_Day={DAY} T.\n";
  ASSERT_EQ(KVStringBundle::LoadBundleTexts(u"platform", other.data(), other.size(), nullptr, 0), S_OK);
  EXPECT_EQ(RelativeTimeText(now, now), u"gerade eben");
  const TimeTextsBatch next;
  EXPECT_EQ(RelativeTimeText(now, now), u"gerade eben");
  EXPECT_EQ(RelativeTimeText(now - 3 * kDay, now), u"3 T.");
}

}  // namespace
