// XML to a data tree from an arbitrary buffer; a failed parse must leave the
// tree as it was.
#include <cstdint>
#include <cstdlib>

#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/UtilConvert.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ComPtr<IKVData> tree;
  if (FAILED(Util::Data::CreateKVData(tree.Put()))) std::abort();
  ComPtr<IKVData> child;
  tree->AddChild(u"kept", child.Put());
  CKVStringW rootName;
  if (FAILED(Util::Convert::ConvertXMLToKVData(reinterpret_cast<const char*>(data), size, tree.Get(),
                                               &rootName))) {
    ComPtr<IKVData> found;
    if (FAILED(tree->FindChild(u"kept", found.Put()))) std::abort();
  }
  return 0;
}
