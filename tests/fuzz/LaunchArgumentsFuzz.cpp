// Launch strings: the parse of arbitrary wide text, the window it opens and
// the kind it asks for, with unread counts the input chooses.
#include <cstdint>

#include "FuzzInput.h"
#include "hosting/LaunchArguments.h"

namespace {

struct Counts : UnreadCounts {
  DWORD dynamic = 0, shares = 0, system = 0;
  DWORD UnreadDynamic() override { return dynamic; }
  DWORD UnreadShares() override { return shares; }
  DWORD NewSystem() override { return system; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Counts counts;
  const std::uint8_t which = in.Byte();
  counts.dynamic = which & 1 ? in.U32() : 0;
  counts.shares = which & 2 ? in.U32() : 0;
  counts.system = which & 4 ? in.U32() : 0;
  const std::u16string text = in.Rest16();
  (void)LaunchTextToUtf8(text.c_str());
  const LaunchArgumentMap args = ParseLaunchArguments(text.c_str());
  (void)ChooseLaunchWindow(args);
  (void)ChooseLaunchKind(args, counts);
  (void)LaunchValue(args, "mode");
  return 0;
}
