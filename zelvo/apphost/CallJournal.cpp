/*
 * Turns calls and their argument buffers into text lines, putting the work off until someone reads
 * them. With no echo stream, recording a call only copies its buffer and notes where the copy
 * lies; Lines() later builds the text, puts it in the slot reserved for it and empties the side
 * stores. With an echo stream, the text is made and printed at once. Pending entries refer to the
 * lines, bytes and names by index, so whatever removes some of these must shift the indexes too,
 * as Trim() does.
 */
#include "apphost/CallJournal.h"

#include <algorithm>
#include <map>

#include <zelvo/groundwork/UtilConvert.h>
#include <zelvo/host/PacketLayout.h>

namespace {

using FieldType = PacketField::Type;

// Argument types, in write order, of the calls the journal knows.
const std::map<std::u16string, std::vector<FieldType>>& Signatures() {
  using T = FieldType;
  // Built once and never changed, so pointers to its keys stay valid; KnownName() hands them out
  // and pending entries hold them.
  static const std::map<std::u16string, std::vector<FieldType>> signatures = {
      {u"RegisterEvent", {T::Str}},
      {u"UnRegisterEvent", {T::Str}},
      {u"InstallApp", {T::U32, T::U32}},
      {u"CheckAppInstalled", {T::U32}},
      {u"UpdateAppInfo", {T::U32}},
      {u"QueryAppInfo", {T::U32, T::Str}},
      {u"SetAppRoamBoolean", {T::U32, T::U32, T::Bool}},
      {u"GetAppRoamBoolean", {T::U32, T::U32}},
      {u"ButtonReport", {T::Str}},
      {u"APPClickReport", {T::U32, T::U16, T::U16, T::U32, T::U8, T::U8}},
      {u"SetWidgetLayoutRect", {T::U32, T::I32, T::I32, T::I32, T::I32}},
      {u"GetWidgetLayoutRect", {T::U32, T::U32, T::U32}},
      {u"AdjustWidgetInScreen", {T::U32, T::U32, T::U32, T::U32}},
      {u"GetZelvoDesktopPage", {}},
      {u"RunApp", {T::U32, T::Str}},
      // Events the host sends.
      {u"AppInstall", {T::U32, T::U32, T::Bool}},
      {u"AppUnInstall", {T::U32, T::Bool}},
      {u"AppUpdate", {T::U32, T::Bool}},
      {u"AppRoamSetting", {T::U32, T::U32}},
      {u"DesktopChange", {T::U32, T::U32, T::Bool}},
      {u"ResolutionChange", {T::I32, T::I32}},
  };
  return signatures;
}

// Decode() reads as many bytes as a number type needs without checking, so this accepts exact
// sizes only. Strings are UTF-16 and take an even byte count, zero standing for a null string.
bool Fits(FieldType type, DWORD length) {
  switch (type) {
    case FieldType::U32:
    case FieldType::I32: return length == 4;
    case FieldType::U16: return length == 2;
    case FieldType::U8:
    case FieldType::Bool: return length == 1;
    case FieldType::Str:
    case FieldType::NullStr: return length == 0 || length % 2 == 0;
  }
  return false;
}

// A zero-length field gives a bare "hex:", so it still shows as an argument.
std::string Hex(const packet_layout::FieldBytes& f) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "hex:";
  for (DWORD i = 0; i < f.length; ++i) {
    out += digits[f.data[i] >> 4];
    out += digits[f.data[i] & 0xF];
  }
  return out;
}

std::string Decode(FieldType type, const packet_layout::FieldBytes& f) {
  switch (type) {
    case FieldType::U32: return "u32:" + std::to_string(packet_layout::GetU32(f.data));
    case FieldType::I32: return "i32:" + std::to_string(static_cast<LONG>(packet_layout::GetU32(f.data)));
    // Low byte first: the bytes 34 12 give 0x34 | 0x1200, printed as u16:4660.
    case FieldType::U16: return "u16:" + std::to_string(f.data[0] | f.data[1] << 8);
    case FieldType::U8: return "u8:" + std::to_string(f.data[0]);
    case FieldType::Bool: return "bool:" + std::to_string(f.data[0]);
    case FieldType::Str:
    case FieldType::NullStr:
      return f.length == 0 ? "null-str" : "str:" + JsonString(packet_layout::DecodeString(f));
  }
  return Hex(f);
}

}  // namespace

std::string JsonString(const std::u16string& text) {
  std::string escaped;
  for (char16_t c : text) {
    switch (c) {
      case u'"': escaped += "\\\""; break;
      case u'\\': escaped += "\\\\"; break;
      case u'\n': escaped += "\\n"; break;
      case u'\r': escaped += "\\r"; break;
      case u'\t': escaped += "\\t"; break;
      case u'\b': escaped += "\\b"; break;
      case u'\f': escaped += "\\f"; break;
      default:
        if (c < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          escaped += code;
        } else {
          if (c >= 0xD800 && c <= 0xDFFF) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            escaped += code;
          } else {
            escaped += Util::Convert::Utf16ToUtf8(std::u16string(1, c));
          }
        }
    }
  }
  return "\"" + escaped + "\"";
}

// The buffer starts with its used length and each field is followed by its own length, so the walk
// runs from the end back to the 4-byte head. One u32 of 7 is stored as 12, 7, 4: at offset 12 the
// length read is 4, the walk steps back 8 to offset 4 and stops. A null buffer, or one under 4
// bytes, yields no fields and is not called malformed.
std::string CallJournal::DecodeFields(const std::u16string& api, const BYTE* buffer, DWORD size) {
  // Unlike the app's reader, this walk keeps zero-length fields (null strings),
  // so that every argument the app wrote shows.
  std::vector<packet_layout::FieldBytes> fields;
  bool malformed = false;
  DWORD offset = buffer && size >= 4 ? packet_layout::GetU32(buffer) : 0;
  if (offset > size || (offset != 0 && offset < 4)) {
    offset = 0;
    malformed = true;
  }
  while (offset >= 8) {
    const DWORD n = packet_layout::GetU32(buffer + offset - 4);
    // The offset is at least 8 here, so the subtraction cannot wrap, and a length that passes
    // cannot carry the step below into the head. Fields found before a bad length are still
    // printed.
    if (n > offset - 8) {
      malformed = true;
      break;
    }
    offset -= 4 + n;
    fields.push_back({buffer + offset, n});
  }
  // A whole walk ends exactly on the head, at 4; an offset of 5 to 7 means stray bytes are left
  // over.
  if (offset != 4 && offset != 0) malformed = true;
  // The walk found the last field first, while signatures are in write order.
  std::reverse(fields.begin(), fields.end());

  const auto signature = Signatures().find(api);
  // All or nothing: a wrong count, or one field of the wrong size, sends every field to hex.
  bool decodable = signature != Signatures().end() && signature->second.size() == fields.size();
  for (std::size_t i = 0; decodable && i < fields.size(); ++i) decodable = Fits(signature->second[i], fields[i].length);

  std::string out = malformed ? "malformed" : "";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!out.empty() && i == 0) out += ' ';
    if (i > 0) out += ' ';
    out += decodable ? Decode(signature->second[i], fields[i]) : Hex(fields[i]);
  }
  return out;
}

namespace {

std::string WithFields(std::string head, const std::string& fields) {
  if (!fields.empty()) head += " " + fields;
  return head;
}

}  // namespace

// Decoding goes by the name only to find the call's argument types.
const std::u16string* CallJournal::KnownName(const std::u16string& api) {
  // Only hits are remembered; an unknown name is searched for each time and leaves the last hit in
  // place.
  if (lastKnown_ && api == lastAsked_) return lastKnown_;
  const auto signature = Signatures().find(api);
  if (signature == Signatures().end()) return nullptr;
  lastAsked_ = api;
  lastKnown_ = &signature->first;
  return lastKnown_;
}

// Returns where the copy starts. An empty buffer adds nothing and shares its offset with the next
// one, which its size of 0 keeps apart.
std::size_t CallJournal::Keep(const BYTE* buffer, DWORD size) {
  const std::size_t offset = bytes_.size();
  if (size) bytes_.insert(bytes_.end(), buffer, buffer + size);
  return offset;
}

void CallJournal::Add(std::string line) {
  if (echo_) {
    std::fprintf(echo_, "%s\n", line.c_str());
    std::fflush(echo_);
  }
  lines_.push_back(std::move(line));
  Trim();
}

void CallJournal::AddDecoded(std::string head, const std::u16string& api, const BYTE* buffer, DWORD size) {
  if (echo_) {
    Add(WithFields(std::move(head), DecodeFields(api, buffer, size)));
    return;
  }
  // The line count is read before the push below, so it is the index the head is about to get.
  undecoded_.push_back({lines_.size(), KnownName(api), Keep(buffer, size), size});
  lines_.push_back(std::move(head));
  Trim();
}

std::string CallJournal::CallHead(const char* style, const std::u16string& api, DWORD caller) {
  return std::string(style) + " " + Util::Convert::Utf16ToUtf8(api) + " caller=" + std::to_string(caller);
}

void CallJournal::AddCall(const char* style, const std::u16string& api, DWORD caller, const BYTE* buffer,
                          DWORD size) {
  if (echo_) {
    AddDecoded(CallHead(style, api, caller), api, buffer, size);
    return;
  }
  const std::u16string* known = KnownName(api);
  // Only an unknown name is copied, and its index is then the last in otherApis_. The empty line
  // added below keeps the call's place in the order until Lines() fills it.
  if (!known) otherApis_.push_back(api);
  undecoded_.push_back({lines_.size(), known, Keep(buffer, size), size, style, caller, known ? 0 : otherApis_.size() - 1});
  lines_.emplace_back();
  Trim();
}

// Const to callers, yet it finishes pending lines in place through mutable members, so concurrent
// reads need a lock. A second read finds nothing pending and returns the lines as they are.
const std::vector<std::string>& CallJournal::Lines() const {
  static const std::u16string unknown;
  for (Undecoded& call : undecoded_) {
    std::string& line = lines_[call.line];
    // An entry from AddDecoded() has no style, and its line already holds the head.
    if (call.style) line = CallHead(call.style, call.api ? *call.api : otherApis_[call.otherApi], call.caller);
    const BYTE* buffer = call.size ? bytes_.data() + call.offset : nullptr;
    line = WithFields(std::move(line), DecodeFields(call.api ? *call.api : unknown, buffer, call.size));
  }
  undecoded_.clear();
  bytes_.clear();
  otherApis_.clear();
  return lines_;
}

void CallJournal::Trim() {
  // The older half goes at once, so that trimming stays rare.
  if (!keepAtMost_ || lines_.size() <= keepAtMost_) return;
  const std::size_t dropped = lines_.size() - keepAtMost_ / 2;
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(dropped));
  std::erase_if(undecoded_, [dropped](const Undecoded& call) { return call.line < dropped; });
  // The dropped lines' bytes are all before the first kept line's.
  const std::size_t bytesDropped = undecoded_.empty() ? bytes_.size() : undecoded_.front().offset;
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(bytesDropped));
  // So are their names.
  auto named = [](const Undecoded& call) { return call.style && !call.api; };
  // Only entries with a style and no known name own a slot in otherApis_; in the others otherApi
  // is a plain 0 that must not be used or shifted.
  const auto firstNamed = std::find_if(undecoded_.begin(), undecoded_.end(), named);
  const std::size_t namesDropped = firstNamed == undecoded_.end() ? otherApis_.size() : firstNamed->otherApi;
  otherApis_.erase(otherApis_.begin(), otherApis_.begin() + static_cast<std::ptrdiff_t>(namesDropped));
  for (Undecoded& call : undecoded_) {
    call.line -= dropped;
    call.offset -= bytesDropped;
    if (named(call)) call.otherApi -= namesDropped;
  }
}
