// How long ago a message arrived, in the user's language: "just now", seconds,
// minutes, hours, days, then calendar months and years in local time. The words
// come from the string bundle ("Time_Item_Now", "Time_Item_Second" with {SEC},
// ...), each in the plural form its number takes in the user's language
// ("Time_Item_Day.one", "Time_Item_Day.other"); only the number is computed
// here. Made when a record is built and again each minute while rows show it.
#pragma once

#include <string>

#include <zelvo/groundwork/KVTypes.h>

// time and now: seconds since 1970-01-01 UTC. now 0 asks the platform engine
// for the current time; without an engine (or its clock) now stays 0 and every
// time reads as just now.
std::u16string RelativeTimeText(DWORD time, DWORD now = 0);

// Makes *text again for the time at now; whether it changed.
bool RemakeTimeText(DWORD time, DWORD now, std::u16string* text);

// While one lives, each text made is kept by its unit and number, so that a
// page building many rows, or the minute tick telling them all, looks each
// form up in the string bundle and formats it once; a text made for "now"
// (now 0) takes the platform's time asked once, so that the rows of one build
// are told against one moment, as the minute tick's are. What is kept goes
// with the last batch: a language loaded between two batches shows in the
// next, and outside any batch every text and time is asked anew. Held on the
// stack, on the UI thread, around work that loads no language.
class TimeTextsBatch {
 public:
  TimeTextsBatch();
  ~TimeTextsBatch();
  TimeTextsBatch(const TimeTextsBatch&) = delete;
  TimeTextsBatch& operator=(const TimeTextsBatch&) = delete;
};

// The engine's current time, 0 when the engine or its clock cannot be had.
DWORD PlatformNow();

// Whole calendar months from `from` to `to` in local time: the difference of
// the months, one less when the day of the month of `to` comes before that of
// `from`. May be 0 or negative.
int CalendarMonthsBetween(DWORD from, DWORD to);
