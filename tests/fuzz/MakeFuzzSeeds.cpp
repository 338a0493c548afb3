// Writes the checked-in seed corpora (corpus/<target>/) with the product's own
// writers, so that every seed is an input the product really makes:
//   build-fuzz/tests/bin/MakeFuzzSeeds tests/fuzz/corpus
// The markup seeds of GFKitParsersFuzz are GFKit's test data (see its folder).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVData.h>
#include <zelvo/host/PacketLayout.h>
#include <zelvo/pushrelay/StoreRecords.h>

namespace {

// Builds each seed as a byte string laid out in the order the matching fuzz target reads it, then
// writes it to a folder named after that target. main has to set root before it calls the seed
// functions, because Seed joins its paths onto it. Numbers and records go in as raw memory, so the
// files carry the byte order and struct layout of the machine that ran the tool.
std::filesystem::path root;

// Folders that already exist are accepted and a seed of the same name is overwritten, so the tool
// can be run again over its own output. Binary mode keeps 0x0A bytes inside packets from being
// translated as line ends.
void Seed(const std::string& target, const std::string& name, const void* data, std::size_t size) {
  std::filesystem::create_directories(root / target);
  std::ofstream(root / target / name, std::ios::binary).write(static_cast<const char*>(data), size);
}
// The length comes from the string's size, so zero bytes inside a seed do not end it.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  Seed(target, name, bytes.data(), bytes.size());
}
// Gives the two-byte units without a terminator: u"ab" becomes 4 bytes.
std::string Bytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size());
}
// Copies the object's memory as it lies, so T has to be a plain struct or number that holds no
// pointers to its data.
template <class T>
std::string Raw(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
std::string Word(DWORD v) {
  return Raw(v);
}

void PacketSeeds() {
  const std::vector<BYTE> call = packet_layout::Encode(
      {PacketField::U32(1001), PacketField::U32(7), PacketField::Bool(true), PacketField::Str(u"mode=app"),
       PacketField::Str(static_cast<const WCHAR*>(nullptr))});
  Seed("PacketReaderFuzz", "call", call.data(), call.size());
  // A round-trip description: 3 fields, u32, str "ab", u16.
  Seed("PacketReaderFuzz", "round-trip",
       std::string("\x03\x00\x07\x00\x00\x00\x05\x02", 8) + Bytes(u"ab") + "\x02\x09\x00");
}

void LaunchSeeds() {
  // The flag byte 1 makes the target read one count, the dynamic one (2). Everything after it is
  // the launch text.
  Seed("LaunchArgumentsFuzz", "app", "\x01" + Word(2) + Bytes(u"mode=app&msgType=2"));
  // Flag byte 6 is 2 | 4: the share count (0) and then the system count (5) are read, and the
  // dynamic count stays 0.
  Seed("LaunchArgumentsFuzz", "widget",
       std::string("\x06", 1) + Word(0) + Word(5) + Bytes(u"mode=WIDGET&msgtype=&x"));
}

void ShareSeeds() {
  Seed("ShareParameterFuzz", "parameter", Bytes(u"id%3D7+a%2&b=%E4%B8%AD"));
}

void RecordSeeds() {
  // The braces zero the record, so fields not set below and the tails of the text arrays do not
  // carry stack contents into the seed.
  SystemMsgRecord system{};
  system.msgId = 9;
  system.time = 1700000000;
  std::strcpy(system.title, "Welcome");
  std::strcpy(system.body, "Line one\nline two");
  std::strcpy(system.linkUrl, "  http://127.0.0.1/  ");
  system.appId = 300;
  system.subKind = 2;
  system.actionKind = 1;
  // Selector 0 picks the system record. It is built by count and character because the literal
  // "\0" would convert to an empty string.
  Seed("MsgRecordsFuzz", "system", std::string(1, '\0') + Raw(system));

  DynamicItemRecord dynamic{};
  dynamic.time = 1700000000;
  std::strcpy(dynamic.text, "level 3 unlocked");
  dynamic.state = 1;
  // After selector 1 come the group's four words: kind 1, word1 300, word2 1 and an item count of
  // 1, matched by the one record that follows.
  Seed("MsgRecordsFuzz", "dynamic", "\x01" + Word(1) + Word(300) + Word(1) + Word(1) + Raw(dynamic));

  ShareItemRecord share{};
  share.time = 1700000000;
  share.friendId = 10001;
  std::strcpy(share.words, "try it");
  std::strcpy(share.appName, "Game");
  Seed("MsgRecordsFuzz", "share", "\x02" + Word(2) + Word(2) + Word(300) + Word(1) + Raw(share));

  MyShareItemRecord mine{};
  mine.time = 1700000000;
  mine.friendId = 10002;
  std::strcpy(mine.words, "mine");
  // The count of 2 is backed by two copies of the record. With only one, the target would cut the
  // count down to 1.
  Seed("MsgRecordsFuzz", "my-share",
       "\x03" + Word(2) + Word(1) + Word(300) + Word(2) + Raw(mine) + Raw(mine));
}

void TreeSeeds() {
  ComPtr<IKVData> tree;
  Util::Data::CreateKVData(tree.Put());
  tree->SetName(u"config");
  tree->SetString(u"title", u"Messages");
  tree->SetInt(u"count", -3);
  ComPtr<IKVData> child;
  tree->AddChild(u"item", child.Put());
  child->SetString(u"name", u"first");
  ComPtr<IKVBuffer> buffer;
  Util::Data::CreateKVBuffer(buffer.Put());
  tree->SaveToBuffer(buffer.Get());
  Seed("KVDataFuzz", "tree", buffer->GetData(), buffer->GetLength());

  Seed("XmlToKVDataFuzz", "tree",
       "<config title=\"Messages\" count=\"-3\">text<item name=\"first\"/><![CDATA[x]]></config>");
  Seed("BundleTextFuzz", "texts",
       "\xEF\xBB\xBF# comment\nTime_Item_Now=just now\r\nPadded=\\s  x\\n\\t\\\\\nMsg={APPNAME} ({COUNT})\n");
}

void JournalSeeds() {
  const std::vector<BYTE> call =
      packet_layout::Encode({PacketField::U32(1001), PacketField::U32(7), PacketField::Bool(true)});
  // The target takes the first byte as an index into the API names and the second times 4 as the
  // packet length. A packet whose size is a multiple of 4 and at most 1020 bytes therefore comes
  // back whole, and the scenario line starts right after it.
  std::string seed = std::string(1, '\x27') +
                     static_cast<char>(call.size() / 4);  // "SetAppRoamBoolean" is the 39th name from 0
  seed += std::string(reinterpret_cast<const char*>(call.data()), call.size());
  seed +=
      "expect call SetAppRoamBoolean u32:1001 i32:-3 u16:2 u8:1 bool:1 str:\"a \\\"b\\\" \\u4e2d\" null-str";
  Seed("HostJournalFuzz", "call", seed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeFuzzSeeds <corpus folder>\n");
    return 2;
  }
  root = argv[1];
  PacketSeeds();
  LaunchSeeds();
  ShareSeeds();
  RecordSeeds();
  TreeSeeds();
  JournalSeeds();
  return 0;
}
