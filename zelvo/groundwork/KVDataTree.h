// The data tree node and byte buffer objects behind IKVData and IKVBuffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zelvo/groundwork/KVData.h>

namespace groundwork {

// A growable byte array. Pointers from GetData hold only until the content is next changed.
class KVBuffer : public ComObject<KVBuffer, IKVBuffer> {
 public:
  HRESULT Write(const void* data, std::size_t length) override;
  BYTE* GetData() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  std::size_t GetLength() override { return bytes_.size(); }
  HRESULT SetLength(std::size_t length) override;
  // Direct access for code that fills or replaces the bytes without going through Write.
  std::vector<BYTE>& Bytes() { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

// type decides which of text, number and bytes counts. The other fields may hold leftovers from an
// earlier type, so check type before reading one.
struct KVValue {
  std::u16string name;
  // A slot that ValueSlot has just appended is therefore an empty string until its setter fills
  // it.
  KVValueType type = KVValueType::String;
  std::u16string text;
  std::int64_t number = 0;
  std::vector<BYTE> bytes;
};

// One node of the tree. Values and children keep the order they were added in, and indexes refer
// to that order; value names are unique, child names need not be.
class KVDataNode : public ComObject<KVDataNode, IKVData> {
 public:
  HRESULT GetName(CKVStringW* name) override;
  HRESULT SetName(LPCWSTR name) override;
  DWORD GetValueCount() override { return static_cast<DWORD>(values_.size()); }
  HRESULT GetValueName(DWORD index, CKVStringW* name) override;
  KVValueType GetValueType(LPCWSTR name) override;
  HRESULT SetString(LPCWSTR name, LPCWSTR value) override;
  HRESULT GetString(LPCWSTR name, CKVStringW* value) override;
  HRESULT SetInt(LPCWSTR name, std::int64_t value) override;
  HRESULT GetInt(LPCWSTR name, std::int64_t* value) override;
  HRESULT SetBinary(LPCWSTR name, const void* data, std::size_t length) override;
  HRESULT GetBinary(LPCWSTR name, IKVBuffer** value) override;
  HRESULT RemoveValue(LPCWSTR name) override;
  DWORD GetChildCount() override { return static_cast<DWORD>(children_.size()); }
  HRESULT GetChildAt(DWORD index, IKVData** child) override;
  HRESULT FindChild(LPCWSTR name, IKVData** child) override;
  HRESULT AddChild(LPCWSTR name, IKVData** child) override;
  HRESULT RemoveChildAt(DWORD index) override;
  HRESULT Clear() override;
  HRESULT LoadFromBuffer(const void* data, std::size_t length) override;
  HRESULT SaveToBuffer(IKVBuffer* buffer) override;

  // For the loaders, which build a node before it replaces another's content.
  std::u16string& Name() { return name_; }
  // Writing through this skips ValueSlot, so the caller has to keep the names unique itself, as
  // ReadNode does.
  std::vector<KVValue>& Values() { return values_; }
  std::vector<ComPtr<KVDataNode>>& Children() { return children_; }
  ComPtr<KVDataNode> NewChild(std::u16string name);
  void TakeContentOf(KVDataNode& other);
  KVValue& ValueSlot(std::u16string_view name);  // finds or appends

 private:
  KVValue* FindValue(LPCWSTR name);
  std::u16string name_;
  std::vector<KVValue> values_;
  // Shared references: a child handed out is the same object as the one here, so edits made
  // through it show in this tree.
  std::vector<ComPtr<KVDataNode>> children_;
};

// Nodes deeper than this are rejected by the loaders, so that hostile input
// cannot exhaust the stack.
constexpr int kMaxTreeDepth = 256;

}  // namespace groundwork
