// The foundation library's byte buffer (IKVBuffer) and data tree (IKVData):
// a tree of nodes, each with a name, named values and ordered children. It
// holds the app package's configuration, read from XML or from the tree's own
// binary form (the ".kvd" file, docs/groundwork/kvd-format.md).
//
// Objects are counted references (ComBase.h); they are not locked, so one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/GroundworkExport.h>

// A loader or parser met input it does not accept (truncated, malformed).
constexpr HRESULT KV_E_BADFORMAT = static_cast<HRESULT>(0x8007000Du);  // "the data is invalid"
// Something asked for is not there (a value, a child, a file).
constexpr HRESULT KV_E_NOTFOUND = static_cast<HRESULT>(0x80070002u);

struct IKVBuffer : IUnknown {
  static constexpr IID iid = MakeGuid("6E0F7B52-8A31-4C4B-9D7E-2F1A3C5B7D01");
  // Appends length bytes.
  virtual HRESULT Write(const void* data, std::size_t length) = 0;
  // The bytes (null when empty) and their count.
  virtual BYTE* GetData() = 0;
  virtual std::size_t GetLength() = 0;
  // Sets the length, keeping the bytes up to it; new bytes are zero.
  virtual HRESULT SetLength(std::size_t length) = 0;
};

enum class KVValueType : DWORD { None = 0, String = 1, Int = 2, Binary = 3 };

struct IKVData : IUnknown {
  static constexpr IID iid = MakeGuid("6E0F7B52-8A31-4C4B-9D7E-2F1A3C5B7D02");

  virtual HRESULT GetName(CKVStringW* name) = 0;
  virtual HRESULT SetName(LPCWSTR name) = 0;

  // Named values. Names are compared exactly; setting a name that exists
  // replaces its value and keeps its place.
  virtual DWORD GetValueCount() = 0;
  virtual HRESULT GetValueName(DWORD index, CKVStringW* name) = 0;
  virtual KVValueType GetValueType(LPCWSTR name) = 0;  // None when absent
  virtual HRESULT SetString(LPCWSTR name, LPCWSTR value) = 0;
  // A number value is given as its decimal text. KV_E_NOTFOUND when absent.
  virtual HRESULT GetString(LPCWSTR name, CKVStringW* value) = 0;
  virtual HRESULT SetInt(LPCWSTR name, std::int64_t value) = 0;
  // A text value is parsed (decimal, or hexadecimal after "0x"); text that is
  // not a number gives KV_E_BADFORMAT.
  virtual HRESULT GetInt(LPCWSTR name, std::int64_t* value) = 0;
  virtual HRESULT SetBinary(LPCWSTR name, const void* data, std::size_t length) = 0;
  virtual HRESULT GetBinary(LPCWSTR name, IKVBuffer** value) = 0;
  virtual HRESULT RemoveValue(LPCWSTR name) = 0;

  // Children, in order.
  virtual DWORD GetChildCount() = 0;
  virtual HRESULT GetChildAt(DWORD index, IKVData** child) = 0;
  // The first child of that name; KV_E_NOTFOUND (and *child null) when none.
  virtual HRESULT FindChild(LPCWSTR name, IKVData** child) = 0;
  // Makes a new empty child of that name at the end.
  virtual HRESULT AddChild(LPCWSTR name, IKVData** child) = 0;
  virtual HRESULT RemoveChildAt(DWORD index) = 0;

  // Drops the name, every value and every child.
  virtual HRESULT Clear() = 0;

  // Replaces this node's content with the tree held in a ".kvd" image. On a
  // negative status (truncated or malformed input) the node is unchanged.
  virtual HRESULT LoadFromBuffer(const void* data, std::size_t length) = 0;
  // Appends this node's tree in the ".kvd" form to buffer.
  virtual HRESULT SaveToBuffer(IKVBuffer* buffer) = 0;

  // Convenience: the text value, or fallback when absent.
  CKVStringW GetStringOr(LPCWSTR name, LPCWSTR fallback = u"") {
    CKVStringW v;
    return SUCCEEDED(GetString(name, &v)) ? v : CKVStringW(fallback);
  }
};

namespace Util::Data {
GW_API HRESULT CreateKVBuffer(IKVBuffer** buffer);
GW_API HRESULT CreateKVData(IKVData** data);
// The ".kvd" loader on a plain byte range, for callers without a buffer object.
GW_API HRESULT LoadKVData(const void* data, std::size_t length, IKVData* into);
}  // namespace Util::Data
