// The ".kvd" form of a data tree: a header, then the root node, recursively.
// Little-endian; texts are UTF-8 with a 32-bit byte count. The layout is in
// docs/groundwork/kvd-format.md. The reader checks every count against the
// bytes left before it reads or allocates.
#include <cstring>
#include <new>

#include <zelvo/groundwork/UtilConvert.h>

#include "Internal.h"
#include "KVDataTree.h"

namespace groundwork {
namespace {

constexpr char kMagic[4] = {'K', 'V', 'D', '1'};
constexpr std::uint32_t kVersion = 1;
// The smallest encodings, which bound how many items a count can claim.
constexpr std::size_t kMinValueBytes = 4 + 1 + 4;  // name length, type, empty text
constexpr std::size_t kMinNodeBytes = 4 + 4 + 4;   // name length, value count, child count

// A cursor over borrowed bytes, which must outlive it; p_ and left_ move together. A failed Blob
// or Text may already have consumed its count, so after any false the whole load has to be given
// up.
class Reader {
 public:
  Reader(const BYTE* p, std::size_t n) : p_(p), left_(n) {}
  std::size_t Left() const { return left_; }
  bool Bytes(void* out, std::size_t n) {
    if (n > left_) return false;
    // An empty input may come with a null pointer, which memcpy does not accept even for zero
    // bytes.
    if (n) std::memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  bool U8(BYTE* v) { return Bytes(v, 1); }
  bool U32(std::uint32_t* v) {
    // The top byte is widened to unsigned before its shift, as it could otherwise land in the sign
    // bit of an int. The bytes 01 02 00 00 give 513.
    BYTE b[4];
    if (!Bytes(b, 4)) return false;
    *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
  }
  bool I64(std::int64_t* v) {
    BYTE b[8];
    if (!Bytes(b, 8)) return false;
    std::uint64_t u = 0;
    // Runs from the last byte down, so the first byte read ends up lowest.
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
    *v = static_cast<std::int64_t>(u);
    return true;
  }
  bool Blob(std::vector<BYTE>* out) {
    std::uint32_t n;
    // The count is held against the remaining bytes first, so a huge count in a short input
    // allocates nothing.
    if (!U32(&n) || n > left_) return false;
    out->assign(p_, p_ + n);
    p_ += n;
    left_ -= n;
    return true;
  }
  // Text must be valid UTF-8: a tree file is written by us, so anything else
  // is damage.
  bool Text(std::u16string* out) {
    std::uint32_t n;
    if (!U32(&n) || n > left_) return false;
    std::string_view bytes(reinterpret_cast<const char*>(p_), n);
    if (!IsValidUtf8(bytes)) return false;
    *out = Util::Convert::Utf8ToUtf16(bytes);
    p_ += n;
    left_ -= n;
    return true;
  }

 private:
  const BYTE* p_;
  std::size_t left_;
};

// Reads name, values and children in the order WriteNode puts them. On false the node is left
// partly filled, which is why LoadFromBuffer reads into a fresh one.
bool ReadNode(Reader& r, KVDataNode& node, int depth) {
  // The root has depth 0, so depth 256 is the last one accepted.
  if (depth > kMaxTreeDepth) return false;
  if (!r.Text(&node.Name())) return false;
  std::uint32_t valueCount;
  // With 90 bytes left at most 90 / 9 = 10 values can follow, which also bounds the reserve below.
  if (!r.U32(&valueCount) || valueCount > r.Left() / kMinValueBytes) return false;
  auto& values = node.Values();
  values.reserve(valueCount);
  for (std::uint32_t i = 0; i < valueCount; ++i) {
    KVValue v;
    BYTE type;
    if (!r.Text(&v.name) || !r.U8(&type)) return false;
    switch (type) {
      case static_cast<BYTE>(KVValueType::String):
        v.type = KVValueType::String;
        if (!r.Text(&v.text)) return false;
        break;
      case static_cast<BYTE>(KVValueType::Int):
        v.type = KVValueType::Int;
        if (!r.I64(&v.number)) return false;
        break;
      case static_cast<BYTE>(KVValueType::Binary):
        v.type = KVValueType::Binary;
        if (!r.Blob(&v.bytes)) return false;
        break;
      default:
        return false;
    }
    // Lookup by name stops at the first match, so a second value of the same name could not be
    // reached by it.
    for (const auto& other : values)
      if (other.name == v.name) return false;  // names are unique in a node
    values.push_back(std::move(v));
  }
  std::uint32_t childCount;
  // A child takes at least 12 bytes, so 24 bytes left allow two at most.
  if (!r.U32(&childCount) || childCount > r.Left() / kMinNodeBytes) return false;
  auto& children = node.Children();
  children.reserve(childCount);
  for (std::uint32_t i = 0; i < childCount; ++i) {
    auto child = MakeComObject<KVDataNode>();
    if (!ReadNode(r, *child, depth + 1)) return false;
    children.push_back(std::move(child));
  }
  return true;
}

void PutU32(std::vector<BYTE>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// The count is in UTF-8 bytes, not UTF-16 units: "é" is written as a count of 2 and two bytes.
void PutText(std::vector<BYTE>& out, std::u16string_view text) {
  std::string utf8 = Util::Convert::Utf16ToUtf8(text);
  PutU32(out, static_cast<std::uint32_t>(utf8.size()));
  out.insert(out.end(), utf8.begin(), utf8.end());
}

// Field order and widths must stay in step with ReadNode; a change to either needs the other
// changed too, and a new kVersion if older data would be misread.
void WriteNode(std::vector<BYTE>& out, KVDataNode& node) {
  PutText(out, node.Name());
  PutU32(out, static_cast<std::uint32_t>(node.Values().size()));
  for (const auto& v : node.Values()) {
    PutText(out, v.name);
    out.push_back(static_cast<BYTE>(v.type));
    if (v.type == KVValueType::Int) {
      auto u = static_cast<std::uint64_t>(v.number);
      for (int i = 0; i < 8; ++i) out.push_back(static_cast<BYTE>(u >> (8 * i)));
    } else if (v.type == KVValueType::Binary) {
      PutU32(out, static_cast<std::uint32_t>(v.bytes.size()));
      out.insert(out.end(), v.bytes.begin(), v.bytes.end());
    } else {
      PutText(out, v.text);
    }
  }
  PutU32(out, static_cast<std::uint32_t>(node.Children().size()));
  for (auto& c : node.Children()) WriteNode(out, *c);
}

}  // namespace

// All or nothing: the tree is built apart, and this node keeps its old content on every error
// return.
HRESULT KVDataNode::LoadFromBuffer(const void* data, std::size_t length) {
  if (!data && length) return E_POINTER;
  Reader r(static_cast<const BYTE*>(data), length);
  char magic[4];
  std::uint32_t version;
  if (!r.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return KV_E_BADFORMAT;
  if (!r.U32(&version) || version != kVersion) return KV_E_BADFORMAT;
  try {
    auto fresh = MakeComObject<KVDataNode>();
    // Bytes left over after the root count as damage as well.
    if (!ReadNode(r, *fresh, 0) || r.Left() != 0) return KV_E_BADFORMAT;
    TakeContentOf(*fresh);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Encodes the whole tree first and hands it over in one Write. KVBuffer appends, so the buffer
// should be empty if LoadFromBuffer is to find the magic at its start.
HRESULT KVDataNode::SaveToBuffer(IKVBuffer* buffer) {
  if (!buffer) return E_POINTER;
  std::vector<BYTE> out(kMagic, kMagic + 4);
  PutU32(out, kVersion);
  WriteNode(out, *this);
  return buffer->Write(out.data(), out.size());
}

}  // namespace groundwork
