#include "model/RelativeTimeText.h"

#include <ctime>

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

std::u16string Unsigned(const char16_t* key, const char16_t* name, DWORD value) {
  CFmtString fmt;
  fmt.PropertyDWord(name, value, u"%u");
  return fmt.DoFormat(LoadPluralText(key, value).c_str()).Str();
}

std::u16string Signed(const char16_t* key, const char16_t* name, int value) {
  CFmtString fmt;
  fmt.PropertyLong(name, value, u"%d");
  return fmt.DoFormat(LoadPluralText(key, value).c_str()).Str();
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
  if (b.tm_mday < a.tm_mday) --months;
  return months;
}

std::u16string RelativeTimeText(DWORD time, DWORD now) {
  if (now == 0) now = PlatformNow();
  const DWORD elapsed = now - time;
  if (now <= time || elapsed <= kJustNowSeconds) return LoadText(u"Time_Item_Now");
  if (elapsed < kMinute) return Unsigned(u"Time_Item_Second", u"SEC", elapsed);
  if (elapsed < kHour) return Unsigned(u"Time_Item_Minute", u"MINUTE", elapsed / kMinute);
  if (elapsed < kDay) return Unsigned(u"Time_Item_Hour", u"HOUR", elapsed / kHour);
  if (elapsed < kThirtyDays) return Signed(u"Time_Item_Day", u"DAY", static_cast<int>(elapsed / kDay));
  const int months = CalendarMonthsBetween(time, now);
  if (months < 12) return Signed(u"Time_Item_Month", u"MONTH", months < 1 ? 1 : months);
  return Signed(u"Time_Item_Year", u"YEAR", months / 12);
}

bool RemakeTimeText(DWORD time, DWORD now, std::u16string* text) {
  std::u16string made = RelativeTimeText(time, now);
  if (made == *text) return false;
  *text = std::move(made);
  return true;
}
