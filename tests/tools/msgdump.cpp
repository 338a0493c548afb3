// msgdump: every message of a platform root's push store, built into the message
// center's own records and printed as a person reads them: app names and detail
// lines, relative times, friends' names. The app's code answers from the real
// platform: the push store, the world (through the host's answers), the data
// center and the engine of the root's bin folder.
//
//   msgdump [--root DIR] [--now SECONDS]
//
// The app fixes its data-center and engine paths when its code is loaded, from
// ZelvoBinPath; when that does not name the root's bin folder, the program sets
// it and starts itself again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zelvo/groundwork/UtilConvert.h>
#include <zelvo/host/AppExports.h>

#include "ZelvoState.h"
#include "apphost/AppHost.h"
#include "apphost/WorldResponder.h"
#include "hosting/AppModule.h"
#include "hosting/AppPackage.h"
#include "model/DynamicMsg.h"
#include "model/MyShareMsg.h"
#include "model/ShareMsg.h"
#include "model/SystemMsg.h"
#include "pushstore/PushStore.h"

namespace {

constexpr DWORD kDumpAppId = 1;

std::string Utf8(const std::u16string& text) {
  return Util::Convert::Utf16ToUtf8(text);
}

// Multi-line texts indented under their heading.
std::string Indented(const std::u16string& text, const char* indent) {
  std::string out = Utf8(text);
  for (std::size_t at = 0; (at = out.find('\n', at)) != std::string::npos; at += std::strlen(indent) + 1)
    out.insert(at + 1, indent);
  return out;
}

// The app's name after `lead` ("- " for a record of its own, "  " under another).
void PrintApp(const char* lead, const std::u16string& name, DWORD appId, const std::u16string& detailLine) {
  std::printf("%s%s (app %u)\n", lead, name.empty() ? "(no name)" : Utf8(name).c_str(), appId);
  if (!detailLine.empty()) std::printf("    %s\n", Indented(detailLine, "    ").c_str());
}

void PrintFriends(const std::deque<std::unique_ptr<FriendEntry>>& friends) {
  for (const auto& f : friends) {
    std::printf("    %s, %s", Utf8(f->DisplayName()).c_str(), Utf8(f->TimeText()).c_str());
    if (!f->ShareWords().empty()) std::printf(": \"%s\"", Utf8(f->ShareWords()).c_str());
    std::printf("\n");
  }
}

void DumpSystem() {
  SystemMsgRecord* list = nullptr;
  const DWORD count = PushStore::PushGetSystemMsg(0, &list, 0);
  std::printf("System messages: %u\n", list ? count : 0);
  if (!list) return;
  for (DWORD i = 0; i < count; ++i) {
    SystemMsg msg;
    if (!msg.Build(&list[i])) continue;
    std::printf("- %s, %s\n", Utf8(msg.Title()).c_str(), Utf8(msg.TimeText()).c_str());
    if (!msg.Body().empty()) std::printf("  %s\n", Indented(msg.Body(), "  ").c_str());
    if (msg.AppId() != 0) PrintApp("  ", msg.AppName(), msg.AppId(), msg.AppDetailLine());
    if (!msg.LinkUrl().empty()) std::printf("  link: %s\n", Utf8(msg.LinkUrl()).c_str());
    if (!msg.PictureUrl().empty()) std::printf("  picture: %s\n", Utf8(msg.PictureUrl()).c_str());
  }
  PushStore::PushFreeSystemMsgList(list);
}

void DumpDynamic() {
  MsgGroupRecord* list = nullptr;
  const DWORD count = PushStore::PushGetDynamicMsg(0, 0, &list, 0);
  std::printf("App news: %u apps\n", list ? count : 0);
  if (!list) return;
  for (DWORD i = 0; i < count; ++i) {
    DynamicMsg msg;
    if (!msg.Build(&list[i])) continue;
    std::printf("- %s (app %u), %u unread\n",
                msg.AppName().empty() ? "(no name)" : Utf8(msg.AppName()).c_str(), msg.AppId(),
                msg.UnreadCount());
    for (const auto& e : msg.Entries())
      std::printf("    %s, %s\n", Utf8(e->Text()).c_str(), Utf8(e->TimeText()).c_str());
  }
  PushStore::PushFreeDynamicMsgGroupList(list);
}

template <class Msg>
void PrintShare(const Msg& msg) {
  PrintApp("- ", msg.AppName(), msg.AppId(), msg.AppDetailLine());
  if (!msg.Description().empty()) std::printf("    %s\n", Indented(msg.Description(), "    ").c_str());
  if (!msg.PictureUrl().empty()) std::printf("    picture: %s\n", Utf8(msg.PictureUrl()).c_str());
  PrintFriends(msg.FriendEntries());
}

void DumpShares() {
  MsgGroupRecord* list = nullptr;
  const DWORD count = PushStore::PushGetShareMsg(0, 0, &list, 0);
  std::printf("Friends' shares: %u\n", list ? count : 0);
  if (!list) return;
  for (DWORD i = 0; i < count; ++i) {
    ShareMsg msg;
    if (msg.Build(&list[i])) PrintShare(msg);
  }
  PushStore::PushFreeShareMsgGroupList(list);
}

void DumpMyShares() {
  MsgGroupRecord* list = nullptr;
  const DWORD count = PushStore::GetMyShareMsg(0, 0, &list);
  std::printf("My shares: %u\n", list ? count : 0);
  if (!list) return;
  for (DWORD i = 0; i < count; ++i) {
    MyShareMsg msg;
    if (!msg.Build(&list[i])) continue;
    PrintShare(msg);
    std::printf("    latest: %s\n", Utf8(msg.LatestShareTimeText()).c_str());
  }
  PushStore::FreeMyLocalShareMsgGroupList(list);
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

int Usage() {
  std::fprintf(stderr, "usage: msgdump [--root DIR] [--now SECONDS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> root;
  std::optional<std::uint32_t> now;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--root" && i + 1 < argc) {
      root = std::filesystem::absolute(argv[++i]);
    } else if (arg == "--now" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 10);
      if (!end || *end != '\0' || value > 0xFFFFFFFFul) return Usage();
      now = static_cast<std::uint32_t>(value);
    } else {
      return Usage();
    }
  }
  if (!root) {
    const char* bin = std::getenv("ZelvoBinPath");
    root = bin && *bin ? ZelvoState::RootFromBinPath(bin) : std::optional(ProgramFolder().parent_path());
  }
  if (!root || root->empty()) return Usage();

  const std::string bin = (*root / "bin").string();
  const char* current = std::getenv("ZelvoBinPath");
  if (!current ||
      std::filesystem::path(current).lexically_normal() != std::filesystem::path(bin).lexically_normal()) {
    setenv("ZelvoBinPath", bin.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("msgdump: cannot start again with the root's bin folder");
    return 1;
  }

  ZelvoState::World* world = ZelvoState::OpenSharedWorld(*root);
  if (!world) {
    std::fprintf(stderr, "msgdump: no platform world under %s\n", root->c_str());
    return 1;
  }
  if (now) ZelvoState::SetClockEpoch(*now);

  AppHost host;
  WorldResponder answers(host, *world);
  host.SetDelivery([](IHostPacket* packet) { return OnResult(packet); });
  if (!Startup(&host, kDumpAppId)) {
    std::fprintf(stderr, "msgdump: the app did not start\n");
    return 1;
  }
  // Only the package's texts matter here; its UI settings need the UI
  // framework, which this program does not load.
  LoadPackage(PackagePath());
  if (LoadText(u"Time_Item_Now").empty()) std::fprintf(stderr, "msgdump: no texts in the app package\n");
  if (world->IsEmpty()) std::fprintf(stderr, "msgdump: the world is empty: no app names or friends\n");

  DumpSystem();
  DumpShares();
  DumpMyShares();
  DumpDynamic();
  Cleanup();
  return 0;
}
