// The ".kvd" loader over arbitrary bytes, both through the plain byte range
// and a tree node; a tree that loads is saved and loaded again, which must
// succeed.
#include <cstdint>
#include <cstdlib>

#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVData.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ComPtr<IKVData> tree;
  if (FAILED(Util::Data::CreateKVData(tree.Put()))) std::abort();
  if (FAILED(Util::Data::LoadKVData(data, size, tree.Get()))) return 0;
  ComPtr<IKVBuffer> buffer;
  if (FAILED(Util::Data::CreateKVBuffer(buffer.Put())) || FAILED(tree->SaveToBuffer(buffer.Get())))
    std::abort();
  ComPtr<IKVData> again;
  if (FAILED(Util::Data::CreateKVData(again.Put()))) std::abort();
  if (FAILED(again->LoadFromBuffer(buffer->GetData(), buffer->GetLength()))) std::abort();
  return 0;
}
