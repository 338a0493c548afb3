/*
 * Implements the in-memory data tree, in which a node has a name, typed values and child nodes,
 * and the byte buffer that carries raw content. The setters reach a value through ValueSlot, which
 * finds or appends, so they keep value names unique in a node; the getters use FindValue and
 * convert between types where that makes sense. Results travel as HRESULT codes, with getters
 * checking their out pointer before they look anything up. Children are reference counted, so one
 * that was handed out lives on after its parent drops it.
 */
#include <cstring>
#include <new>

#include <zelvo/groundwork/UtilConvert.h>

#include "KVDataTree.h"

namespace groundwork {
namespace {
// Null becomes the empty name, so null and "" address the same value or child. The view borrows
// the caller's text.
std::u16string_view View(LPCWSTR s) {
  return s ? std::u16string_view(s) : std::u16string_view();
}
}  // namespace

// Appends at the end. A zero length succeeds even with null data.
HRESULT KVBuffer::Write(const void* data, std::size_t length) {
  if (length == 0) return S_OK;
  if (!data) return E_POINTER;
  try {
    const BYTE* p = static_cast<const BYTE*>(data);
    bytes_.insert(bytes_.end(), p, p + length);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Growing adds zero bytes and shrinking drops the tail. Growing can move the storage, so a pointer
// from GetData must be fetched again.
HRESULT KVBuffer::SetLength(std::size_t length) {
  try {
    bytes_.resize(length);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT KVDataNode::GetName(CKVStringW* name) {
  if (!name) return E_POINTER;
  *name = CKVStringW(name_);
  return S_OK;
}

HRESULT KVDataNode::SetName(LPCWSTR name) {
  name_ = View(name);
  return S_OK;
}

HRESULT KVDataNode::GetValueName(DWORD index, CKVStringW* name) {
  if (!name) return E_POINTER;
  if (index >= values_.size()) return E_INVALIDARG;
  *name = CKVStringW(values_[index].name);
  return S_OK;
}

// A linear scan with exact, case-sensitive comparison. The pointer goes stale once values are
// added or removed.
KVValue* KVDataNode::FindValue(LPCWSTR name) {
  std::u16string_view n = View(name);
  for (auto& v : values_)
    if (v.name == n) return &v;
  return nullptr;
}

// The returned reference is good only until the list next changes, so callers fill the slot at
// once.
KVValue& KVDataNode::ValueSlot(std::u16string_view name) {
  for (auto& v : values_)
    if (v.name == name) return v;
  KVValue fresh;
  fresh.name = name;
  values_.push_back(std::move(fresh));
  return values_.back();
}

KVValueType KVDataNode::GetValueType(LPCWSTR name) {
  KVValue* v = FindValue(name);
  return v ? v->type : KVValueType::None;
}

HRESULT KVDataNode::SetString(LPCWSTR name, LPCWSTR value) {
  KVValue& v = ValueSlot(View(name));
  v.type = KVValueType::String;
  v.text = View(value);
  // number keeps whatever it held; it is read only while type is Int.
  v.bytes.clear();
  return S_OK;
}

HRESULT KVDataNode::GetString(LPCWSTR name, CKVStringW* value) {
  if (!value) return E_POINTER;
  KVValue* v = FindValue(name);
  if (!v) return KV_E_NOTFOUND;
  switch (v->type) {
    case KVValueType::Int:
      *value = Util::Convert::NumberToText(v->number);
      return S_OK;
    case KVValueType::Binary:
      return KV_E_BADFORMAT;
    default:
      *value = CKVStringW(v->text);
      return S_OK;
  }
}

HRESULT KVDataNode::SetInt(LPCWSTR name, std::int64_t value) {
  KVValue& v = ValueSlot(View(name));
  v.type = KVValueType::Int;
  v.number = value;
  v.text.clear();
  v.bytes.clear();
  return S_OK;
}

namespace {
// Takes an optional sign and "0x" prefix, with spaces and tabs allowed around the whole: " -0x10 "
// gives -16. Any other character fails the parse, and out is written only on success.
bool ParseInt(std::u16string_view s, std::int64_t* out) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  unsigned base = 10;
  if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  std::size_t end = s.size();
  while (end > i && (s[end - 1] == u' ' || s[end - 1] == u'\t')) --end;
  // Catches empty text, a lone sign and a bare "0x".
  if (i >= end) return false;
  std::uint64_t v = 0;
  for (; i < end; ++i) {
    char16_t c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // Tested before multiplying, since v * base + d stays within 64 bits exactly when v is no
    // larger than this quotient.
    if (v > (UINT64_MAX - d) / base) return false;
    v = v * base + d;
  }
  if (base == 16 && !negative) {
    *out = static_cast<std::int64_t>(v);  // "0xFFFFFFFFFFFFFFFF" is the bit pattern
    return true;
  }
  if (negative) {
    // The negative range reaches one further than the positive one, so -9223372036854775808 is
    // accepted. The unsigned subtraction below yields it without overflowing a signed type.
    if (v > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
    *out = static_cast<std::int64_t>(0 - v);
  } else {
    if (v > static_cast<std::uint64_t>(INT64_MAX)) return false;
    *out = static_cast<std::int64_t>(v);
  }
  return true;
}
}  // namespace

HRESULT KVDataNode::GetInt(LPCWSTR name, std::int64_t* value) {
  if (!value) return E_POINTER;
  KVValue* v = FindValue(name);
  if (!v) return KV_E_NOTFOUND;
  if (v->type == KVValueType::Int) {
    *value = v->number;
    return S_OK;
  }
  // Text is parsed afresh at each call and the stored value stays a String.
  if (v->type == KVValueType::String && ParseInt(v->text, value)) return S_OK;
  return KV_E_BADFORMAT;
}

HRESULT KVDataNode::SetBinary(LPCWSTR name, const void* data, std::size_t length) {
  if (!data && length) return E_POINTER;
  // Copied before the slot is touched, so data may point into the very value being replaced.
  std::vector<BYTE> bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
  KVValue& v = ValueSlot(View(name));
  v.type = KVValueType::Binary;
  v.bytes = std::move(bytes);
  v.text.clear();
  return S_OK;
}

// Gives the caller a copy, so later changes to the node do not show in it. Values that are not
// binary come as UTF-8 text: the number 42 arrives as the two bytes "42".
HRESULT KVDataNode::GetBinary(LPCWSTR name, IKVBuffer** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  KVValue* v = FindValue(name);
  if (!v) return KV_E_NOTFOUND;
  auto buffer = MakeComObject<KVBuffer>();
  if (v->type == KVValueType::Binary) {
    buffer->Bytes() = v->bytes;
  } else {
    std::string utf8 =
        Util::Convert::Utf16ToUtf8(v->type == KVValueType::Int ? KVFormatW(u"%d", v->number) : v->text);
    buffer->Write(utf8.data(), utf8.size());
  }
  *value = buffer.Detach();
  return S_OK;
}

HRESULT KVDataNode::RemoveValue(LPCWSTR name) {
  std::u16string_view n = View(name);
  for (auto it = values_.begin(); it != values_.end(); ++it)
    if (it->name == n) {
      // Erasing moves later values down one index and invalidates the iterator, so the loop is
      // left at once.
      values_.erase(it);
      return S_OK;
    }
  return KV_E_NOTFOUND;
}

// The temporary ComPtr takes its own reference and Detach passes it to the caller, who has to
// release it.
HRESULT KVDataNode::GetChildAt(DWORD index, IKVData** child) {
  if (!child) return E_POINTER;
  *child = nullptr;
  if (index >= children_.size()) return E_INVALIDARG;
  *child = ComPtr<IKVData>(children_[index]).Detach();
  return S_OK;
}

// Child names may repeat, as AddChild does not compare them; the first match in order wins.
HRESULT KVDataNode::FindChild(LPCWSTR name, IKVData** child) {
  if (!child) return E_POINTER;
  *child = nullptr;
  std::u16string_view n = View(name);
  for (auto& c : children_)
    if (c->name_ == n) {
      *child = ComPtr<IKVData>(c).Detach();
      return S_OK;
    }
  return KV_E_NOTFOUND;
}

ComPtr<KVDataNode> KVDataNode::NewChild(std::u16string name) {
  auto node = MakeComObject<KVDataNode>();
  node->name_ = std::move(name);
  children_.push_back(node);
  return node;
}

HRESULT KVDataNode::AddChild(LPCWSTR name, IKVData** child) {
  auto node = NewChild(std::u16string(View(name)));
  // A null child is allowed: the node is still added, just not handed back.
  if (child) *child = ComPtr<IKVData>(node).Detach();
  return S_OK;
}

HRESULT KVDataNode::RemoveChildAt(DWORD index) {
  if (index >= children_.size()) return E_INVALIDARG;
  children_.erase(children_.begin() + index);
  return S_OK;
}

// Drops the name too, leaving the node as if newly made.
HRESULT KVDataNode::Clear() {
  name_.clear();
  values_.clear();
  children_.clear();
  return S_OK;
}

// Moved-from members have unspecified content, hence the Clear at the end. other must be a
// different node, or that Clear would empty this one.
void KVDataNode::TakeContentOf(KVDataNode& other) {
  name_ = std::move(other.name_);
  values_ = std::move(other.values_);
  children_ = std::move(other.children_);
  other.Clear();
}

}  // namespace groundwork

namespace Util::Data {
HRESULT CreateKVBuffer(IKVBuffer** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = new (std::nothrow) groundwork::KVBuffer();
  return *buffer ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateKVData(IKVData** data) {
  if (!data) return E_POINTER;
  *data = new (std::nothrow) groundwork::KVDataNode();
  return *data ? S_OK : E_OUTOFMEMORY;
}

HRESULT LoadKVData(const void* data, std::size_t length, IKVData* into) {
  if (!into) return E_POINTER;
  return into->LoadFromBuffer(data, length);
}
}  // namespace Util::Data
