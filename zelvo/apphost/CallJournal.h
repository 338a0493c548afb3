// The host's record of every call the app makes, one line each, in order:
//   STYLE API caller=N FIELD ...
// STYLE is post, wait or post+result; each field is decoded by the API's
// argument types (u32:7 i32:-3 u16:0 u8:0 bool:1 str:"text" null-str), or
// printed in hex (hex:0700) when the API is not known or its fields do not fit.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <zelvo/groundwork/KVTypes.h>

class CallJournal {
 public:
  void Add(std::string line);
  // The line `head` followed by the fields of `buffer` decoded for `api`. The
  // fields are decoded when the lines are next read (or echoed at once): the
  // app makes hundreds of calls an open, and most journals are never read.
  void AddDecoded(std::string head, const std::u16string& api, const BYTE* buffer, DWORD size);
  // The line "STYLE API caller=N" and the call's fields, all of it made when
  // the lines are next read (or echoed at once). `style` is a literal.
  void AddCall(const char* style, const std::u16string& api, DWORD caller, const BYTE* buffer, DWORD size);
  const std::vector<std::string>& Lines() const;
  void Clear() {
    lines_.clear();
    undecoded_.clear();
    bytes_.clear();
    otherApis_.clear();
  }

  // Also prints each line to `out` as it is added (null: not at all).
  void EchoTo(std::FILE* out) { echo_ = out; }

  // Keeps at most about `lines` of the newest lines (0: every line, as tests
  // and scenarios read them). A session that neither traces nor runs a
  // scenario reads none, and would otherwise keep them all for its lifetime.
  void KeepAtMost(std::size_t lines) { keepAtMost_ = lines; }

  // The fields of a packet buffer, decoded for `api` as the journal shows them.
  static std::string DecodeFields(const std::u16string& api, const BYTE* buffer, DWORD size);

 private:
  // A line whose fields are not decoded yet: lines_[line] holds its head.
  struct Undecoded {
    std::size_t line;
    const std::u16string* api;  // the journal's own name of a call it knows; null for any other
    std::size_t offset;         // of its buffer in bytes_
    DWORD size;
    // With a style, lines_[line] is empty and the head is made from these.
    const char* style = nullptr;
    DWORD caller = 0;
    std::size_t otherApi = 0;  // with no api: the name in otherApis_
  };
  static std::string CallHead(const char* style, const std::u16string& api, DWORD caller);
  const std::u16string* KnownName(const std::u16string& api);
  std::size_t Keep(const BYTE* buffer, DWORD size);
  void Trim();

  mutable std::vector<std::string> lines_;
  mutable std::vector<Undecoded> undecoded_;  // in line order
  // The buffers of the undecoded lines, one after another in line order: one
  // growing block rather than a block per call.
  mutable std::vector<BYTE> bytes_;
  // The names of the undecoded calls the journal does not know, as they came.
  mutable std::vector<std::u16string> otherApis_;
  // The last name looked up and the journal's name for it: calls of one name
  // come in runs.
  std::u16string lastAsked_;
  const std::u16string* lastKnown_ = nullptr;
  std::FILE* echo_ = nullptr;
  std::size_t keepAtMost_ = 0;
};

// A JSON string literal of the text.
std::string JsonString(const std::u16string& text);
