// How a page reads the records it shows: the store's first ones, in the store's
// order, until the page holds all the rows it keeps. The store is asked for
// that many, and for more only when some of them made no row, so that a page
// over a store of any size opens as fast as one over a small store.
#pragma once

#include <zelvo/groundwork/KVTypes.h>

//   fetch(DWORD asked, Record** list) -> DWORD count   (the store's list function)
//   release(Record* list)                               (its release function)
//   add(const Record* record)                           (a row for the record, perhaps none)
//   full() -> bool                                      (the page keeps no more rows)
template <class Record, class Fetch, class Release, class Add, class Full>
void AddFirstRecords(DWORD rowLimit, Fetch fetch, Release release, Add add, Full full) {
  DWORD asked = rowLimit, taken = 0;
  while (!full()) {
    Record* list = nullptr;
    const DWORD count = fetch(asked, &list);
    if (count == 0 || !list) return;
    for (DWORD i = taken; i < count && !full(); ++i) add(&list[i]);
    release(list);
    if (count < asked) return;
    taken = count;
    asked *= 2;
  }
}
