/*
 * Turns a time into words such as minutes or months ago. RelativeTimeText picks the unit and the
 * number, and Text gets the words for them, either made anew or out of the texts kept while a
 * TimeTextsBatch lives. The batches share one process-wide store with a count of those alive; it
 * has no lock, so all of this belongs on one thread.
 */
#include "model/RelativeTimeText.h"

#include <cstdint>
#include <ctime>
#include <unordered_map>

#include <zelvo/groundwork/CFmtString.h>

#include "host/PlatformAccess.h"
#include "hosting/AppPackage.h"

namespace {

constexpr DWORD kJustNowSeconds = 5;
constexpr DWORD kMinute = 60;
constexpr DWORD kHour = 3600;
constexpr DWORD kDay = 86400;
constexpr DWORD kThirtyDays = 30 * kDay;

std::tm LocalDate(DWORD seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm date{};
  localtime_r(&t, &date);
  return date;
}

// What a batch keeps while it lives: the platform's time once asked, and the
// texts by unit and number.
struct KeptTexts {
  int batches = 0;
  DWORD now = 0;
  std::unordered_map<std::uint64_t, std::u16string> texts;
};

KeptTexts& Kept() {
  static auto* kept = new KeptTexts();  // left to the process's end, as the subscribers are
  return *kept;
}

// The order matters: the values index kWords, and Made compares with kHour to choose between
// unsigned and signed formatting.
enum class Unit : std::uint32_t { kNow, kSecond, kMinute, kHour, kDay, kMonth, kYear };

struct UnitWords {
  const char16_t* key;
  const char16_t* name;
};
// By unit; "just now" takes no number.
constexpr UnitWords kWords[] = {
    {u"Time_Item_Now", nullptr},   {u"Time_Item_Second", u"SEC"}, {u"Time_Item_Minute", u"MINUTE"},
    {u"Time_Item_Hour", u"HOUR"},  {u"Time_Item_Day", u"DAY"},    {u"Time_Item_Month", u"MONTH"},
    {u"Time_Item_Year", u"YEAR"},
};

// The text's form for the number, its placeholder filled: seconds to hours as
// unsigned numbers, days and longer as signed ones.
std::u16string Made(Unit unit, long long value) {
  const UnitWords& words = kWords[static_cast<std::uint32_t>(unit)];
  if (unit == Unit::kNow) return LoadText(words.key);
  CFmtString fmt;
  if (unit <= Unit::kHour) {
    fmt.PropertyDWord(words.name, static_cast<DWORD>(value), u"%u");
  } else {
    fmt.PropertyLong(words.name, static_cast<LONG>(value), u"%d");
  }
  return fmt.DoFormat(LoadPluralText(words.key, value).c_str()).Str();
}

std::u16string Text(Unit unit, long long value) {
  KeptTexts& kept = Kept();
  if (kept.batches == 0) return Made(unit, value);
  // The unit goes in the upper 32 bits and the number in the lower, so equal numbers of different
  // units stay apart: 5 minutes is 0x200000005.
  const std::uint64_t key = static_cast<std::uint64_t>(unit) << 32 | static_cast<std::uint32_t>(value);
  auto found = kept.texts.find(key);
  if (found == kept.texts.end()) found = kept.texts.emplace(key, Made(unit, value)).first;
  return found->second;
}

// Each call the platform answers is journaled: a batch asks it once.
DWORD Now() {
  KeptTexts& kept = Kept();
  if (kept.batches == 0) return PlatformNow();
  // 0 stands for not asked yet, so when the platform has no time to give, the next call in the
  // batch asks again.
  if (kept.now == 0) kept.now = PlatformNow();
  return kept.now;
}

}  // namespace

DWORD PlatformNow() {
  auto now = zelvo_engine_wrapper::Instance()->Entry<CurrentTimeFunction>(EngineEntry::kCurrentTime);
  return now ? now() : 0;
}

int CalendarMonthsBetween(DWORD from, DWORD to) {
  const std::tm a = LocalDate(from);
  const std::tm b = LocalDate(to);
  int months = 12 * (b.tm_year - a.tm_year) + (b.tm_mon - a.tm_mon);
  // A month counts only once its day is reached: 31 January to 1 March is 2 by the month numbers,
  // less one because 1 comes before 31, so 1.
  if (b.tm_mday < a.tm_mday) --months;
  return months;
}

std::u16string RelativeTimeText(DWORD time, DWORD now) {
  if (now == 0) now = Now();
  // Unsigned, so this wraps to a huge number when time lies after now; the test of now <= time on
  // the next line catches that before any unit is chosen.
  const DWORD elapsed = now - time;
  if (now <= time || elapsed <= kJustNowSeconds) return Text(Unit::kNow, 0);
  if (elapsed < kMinute) return Text(Unit::kSecond, elapsed);
  if (elapsed < kHour) return Text(Unit::kMinute, elapsed / kMinute);
  if (elapsed < kDay) return Text(Unit::kHour, elapsed / kHour);
  if (elapsed < kThirtyDays) return Text(Unit::kDay, static_cast<int>(elapsed / kDay));
  const int months = CalendarMonthsBetween(time, now);
  // Thirty days can still be no whole calendar month: 1 January to 31 January gives 0, which is
  // shown as 1 month.
  if (months < 12) return Text(Unit::kMonth, months < 1 ? 1 : months);
  // Rounded down: 26 months read as 2 years.
  return Text(Unit::kYear, months / 12);
}

TimeTextsBatch::TimeTextsBatch() {
  ++Kept().batches;
}

TimeTextsBatch::~TimeTextsBatch() {
  KeptTexts& kept = Kept();
  // Batches may nest: an inner one that ends leaves the time and the texts to the outer one.
  if (--kept.batches > 0) return;
  kept.now = 0;
  kept.texts.clear();
}

bool RemakeTimeText(DWORD time, DWORD now, std::u16string* text) {
  std::u16string made = RelativeTimeText(time, now);
  if (made == *text) return false;
  *text = std::move(made);
  return true;
}
