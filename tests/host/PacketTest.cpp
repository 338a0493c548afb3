// Packet bytes as the host sees them, and the reader's walk over hostile buffers.
#include <gtest/gtest.h>

#include <vector>

#include "apphost/AppHost.h"
#include "host/PacketReader.h"
#include "host/PacketWriter.h"

namespace {

using F = PacketField;
using Bytes = std::vector<BYTE>;

// A call object of the test host, filled by the app's writer.
struct WrittenCall {
  AppHost host;
  HostCallObject* call = static_cast<HostCallObject*>(host.CreateCall(1, u"TestApi"));
  ~WrittenCall() { call->Release(); }
  Bytes Used() const {
    const std::span<const BYTE> b = call->Buffer();
    return Bytes(b.begin(), b.begin() + packet_layout::GetU32(b.data()));
  }
};

Bytes Le32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PacketWriter, WritesExactBytes) {
  struct Case {
    const char* name;
    std::vector<PacketField> fields;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"u32 7 and bool true", {F::U32(7), F::Bool(true)},
       Concat({Le32(17), {7, 0, 0, 0}, Le32(4), {1}, Le32(1)})},
      {"empty string is its terminator", {F::Str(u"")}, Concat({Le32(10), {0, 0}, Le32(2)})},
      {"five characters", {F::Str(u"abcde")},
       Concat({Le32(20), {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 0, 0}, Le32(12)})},
      {"null string has no data", {F::Str(static_cast<const WCHAR*>(nullptr))}, Concat({Le32(8), Le32(0)})},
      {"u16, u8, i32", {F::U16(0x0102), F::U8(9), F::I32(-3)},
       Concat({Le32(4 + 6 + 5 + 8), {2, 1}, Le32(2), {9}, Le32(1), {0xFD, 0xFF, 0xFF, 0xFF}, Le32(4)})},
      {"no fields", {}, Le32(4)},
  };
  for (const Case& c : cases) {
    WrittenCall written;
    PacketWriter writer(written.call);
    bool ok = false;
    switch (c.fields.size()) {  // the writer takes its fields in one list
      case 0: ok = writer.Write({}); break;
      case 1: ok = writer.Write({c.fields[0]}); break;
      case 2: ok = writer.Write({c.fields[0], c.fields[1]}); break;
      case 3: ok = writer.Write({c.fields[0], c.fields[1], c.fields[2]}); break;
    }
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(written.Used(), c.expected) << c.name;
  }
}

TEST(PacketWriter, SecondWriteReplacesTheFirst) {
  WrittenCall written;
  PacketWriter writer(written.call);
  ASSERT_TRUE(writer.Write({F::Str(u"a much longer first text"), F::U32(1)}));
  ASSERT_TRUE(writer.Write({F::U32(2)}));
  EXPECT_EQ(written.Used(), Concat({Le32(12), {2, 0, 0, 0}, Le32(4)}));
}

TEST(PacketWriter, FailsWithoutACall) { EXPECT_FALSE(PacketWriter(nullptr).Write({F::U32(1)})); }

TEST(PacketReader, ReadsFieldsLastFirst) {
  const Bytes packet = packet_layout::Encode({F::U32(7), F::Str(u"name"), F::Bool(true), F::U16(5), F::I32(-2)});
  PacketReader reader(packet.data(), static_cast<DWORD>(packet.size()));
  EXPECT_EQ(reader.ReadI32(), -2);
  EXPECT_EQ(reader.ReadU16(), 5);
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_EQ(reader.ReadString(), u"name");
  EXPECT_EQ(reader.ReadU32(), 7u);
  EXPECT_EQ(reader.ReadU32(), 0u);  // nothing left
}

TEST(PacketReader, HostileBuffers) {
  // Each case reads fields until one is absent and lists what it found.
  struct Case {
    const char* name;
    Bytes buffer;
    std::vector<DWORD> lengths;  // data lengths of the fields found, last first
  };
  const Bytes twoFields = packet_layout::Encode({F::U32(1), F::U32(2)});
  Bytes lengthBeyond = twoFields;
  lengthBeyond[0] = static_cast<BYTE>(twoFields.size() + 1);
  const std::vector<Case> cases = {
      {"length word 4", Le32(4), {}},
      {"length word beyond the buffer", lengthBeyond, {}},
      {"fewer than four bytes", {1, 0}, {}},
      {"empty buffer", {}, {}},
      {"two fields", twoFields, {4, 4}},
      {"zero length ends the walk", Concat({Le32(12), {0, 0, 0, 0}, Le32(0)}), {}},
  };
  for (const Case& c : cases) {
    PacketReader reader(c.buffer.data(), static_cast<DWORD>(c.buffer.size()));
    std::vector<DWORD> found;
    while (auto f = reader.NextField()) found.push_back(f->length);
    EXPECT_EQ(found, c.lengths) << c.name;
  }
}

TEST(PacketReader, OutOfRangeLengthStepsBackFourAndGoesOn) {
  // A u32 field followed by a stray length word of 999: that read is absent,
  // and the next one, four bytes further back, finds the u32.
  const Bytes buffer = Concat({Le32(16), {5, 0, 0, 0}, Le32(4), Le32(999)});
  PacketReader reader(buffer.data(), static_cast<DWORD>(buffer.size()));
  EXPECT_EQ(reader.ReadU32(), 0u);
  EXPECT_EQ(reader.ReadU32(), 5u);
  EXPECT_EQ(reader.ReadU32(), 0u);
}

TEST(PacketReader, TypedReadsOfTheWrongWidth) {
  // A u32 read from a 2-byte field gives 0, and the cursor still moves past it.
  const Bytes packet = packet_layout::Encode({F::U32(42), F::U16(7)});
  PacketReader reader(packet.data(), static_cast<DWORD>(packet.size()));
  EXPECT_EQ(reader.ReadU32(), 0u);
  EXPECT_EQ(reader.ReadU32(), 42u);

  const Bytes flag = packet_layout::Encode({F::U32(1)});
  PacketReader boolReader(flag.data(), static_cast<DWORD>(flag.size()));
  EXPECT_FALSE(boolReader.ReadBool());
}

TEST(PacketReader, StringsStayInsideTheirField) {
  struct Case {
    const char* name;
    Bytes data;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {"terminated", {'h', 0, 'i', 0, 0, 0}, u"hi"},
      {"no terminator", {'h', 0, 'i', 0}, u"hi"},
      {"odd length", {'h', 0, 'i', 0, 'x'}, u"hi"},
      {"one byte", {'x'}, u""},
      {"stops at the first NUL", {'a', 0, 0, 0, 'b', 0}, u"a"},
  };
  for (const Case& c : cases) {
    // A u32 before the string: a reader overrunning the field would pick it up.
    Bytes packet = Concat({Le32(0), {'Z', 0, 'Z', 0}, Le32(4), c.data, Le32(static_cast<DWORD>(c.data.size()))});
    packet_layout::PutU32(packet.data(), static_cast<DWORD>(packet.size()));
    PacketReader reader(packet.data(), static_cast<DWORD>(packet.size()));
    EXPECT_EQ(reader.ReadString(), c.expected) << c.name;
  }
}

}  // namespace
