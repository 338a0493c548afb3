// The message records built from arbitrary store-record bytes, every kind: a
// system message from one record's bytes, and dynamic, share and my-share
// records from a group whose counts come from the input and whose items lie
// in a copy of the rest of it (as many as fit, so that ASan sees any read past
// the last). No host is set: every question to the host or the data center
// takes its failure path.
#include <cstdint>
#include <cstring>
#include <vector>

#include <zelvo/pushrelay/StoreRecords.h>

#include "FuzzInput.h"
#include "model/DynamicMsg.h"
#include "model/MyShareMsg.h"
#include "model/ShareMsg.h"
#include "model/SystemMsg.h"

namespace {

template <class Item>
MsgGroupRecord GroupOver(FuzzInput& in, std::vector<std::uint8_t>& items) {
  MsgGroupRecord group{};
  group.recordKind = in.U32();
  group.word1 = in.U32();
  group.word2 = in.U32();
  const DWORD asked = in.U32();
  items.assign(in.Here(), in.Here() + in.Remaining());
  const DWORD fit = static_cast<DWORD>(items.size() / sizeof(Item));
  group.itemCount = asked < fit ? asked : fit;
  items.resize(group.itemCount * sizeof(Item));
  group.items = items.empty() ? nullptr : items.data();
  return group;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::vector<std::uint8_t> items;
  switch (in.Byte() % 4) {
    case 0: {
      // Exactly one record's bytes on the heap, zero-filled past the input.
      std::vector<std::uint8_t> bytes(sizeof(SystemMsgRecord));
      std::memcpy(bytes.data(), in.Here(), std::min(in.Remaining(), bytes.size()));
      SystemMsg msg;
      msg.Build(reinterpret_cast<const SystemMsgRecord*>(bytes.data()));
      break;
    }
    case 1: {
      const MsgGroupRecord group = GroupOver<DynamicItemRecord>(in, items);
      DynamicMsg msg;
      msg.Build(&group);
      break;
    }
    case 2: {
      const MsgGroupRecord group = GroupOver<ShareItemRecord>(in, items);
      ShareMsg msg;
      msg.Build(&group);
      break;
    }
    case 3: {
      const MsgGroupRecord group = GroupOver<MyShareItemRecord>(in, items);
      MyShareMsg msg;
      msg.Build(&group);
      break;
    }
  }
  return 0;
}
