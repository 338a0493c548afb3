// The smallest worlds the model's tests need: a host that answers app details
// from a table, store records built in memory, the data center's friend
// records, the engine's clock, and an image element that records what it was
// asked to show.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/groundwork/KVStringBundle.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/host/AppExports.h>
#include <zelvo/libs/PlatformBlocks.h>
#include <zelvo/pushrelay/StoreRecords.h>

#include "apphost/AppHost.h"
#include "fakes/FakeModelPlatform.h"
#include "host/PacketReader.h"
#include "support/FakeLibraries.h"
#include "support/TempDir.h"

namespace model_test {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Copies text into a fixed field; text as long as the field leaves no terminator.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// The app started on a test host whose "QueryAppInfo" answers from `details`
// (a key without an entry gets a result packet without fields).
class DetailsHost {
 public:
  static constexpr DWORD kAppId = 5;

  DetailsHost() {
    host.SetDelivery([](IHostPacket* packet) { return OnResult(packet); });
    host.SetResponder(u"QueryAppInfo", [this](const HostCallInfo& info) {
      PacketReader reader(info.buffer.data(), static_cast<DWORD>(info.buffer.size()));
      const std::u16string key = reader.ReadString();
      const DWORD appId = reader.ReadU32();
      auto it = details.find({appId, key});
      return it == details.end() ? HostAnswer::Empty() : HostAnswer::With({PacketField::Str(it->second)});
    });
    Startup(&host, kAppId);
  }
  ~DetailsHost() { Cleanup(); }

  void Set(DWORD appId, const std::u16string& key, const std::u16string& value) {
    details[{appId, key}] = value;
  }
  // The journal lines of calls to `api`.
  std::vector<std::string> Calls(const std::string& api) {
    std::vector<std::string> lines;
    for (const std::string& line : host.Journal().Lines())
      if (line.find(" " + api + " ") != std::string::npos) lines.push_back(line);
    return lines;
  }

  AppHost host;
  std::map<std::pair<DWORD, std::u16string>, std::u16string> details;
};

// A group of items as the store hands it out.
template <class Item>
struct Group {
  Group(DWORD word1, DWORD word2, std::size_t count) : items(count) {
    record.word1 = word1;
    record.word2 = word2;
    record.itemCount = static_cast<DWORD>(count);
    record.items = items.empty() ? nullptr : items.data();
  }
  Group(const Group&) = delete;
  const MsgGroupRecord* Get() const { return &record; }

  std::vector<Item> items;
  MsgGroupRecord record{};
};

// A data center's friend record.
inline std::array<BYTE, kFriendDetailsSize> FriendRecord(DWORD key, const std::string& nickname, WORD head,
                                                         const std::string& givenName) {
  std::array<BYTE, kFriendDetailsSize> r{};
  std::memcpy(r.data(), &key, 4);
  std::memcpy(r.data() + 6, nickname.data(), std::min<std::size_t>(nickname.size(), 100));
  r[106] = static_cast<BYTE>(head);
  r[107] = static_cast<BYTE>(head >> 8);
  std::memcpy(r.data() + 132, givenName.data(),
              std::min<std::size_t>(givenName.size(), kFriendDetailsSize - 132));
  return r;
}

// The stand-ins of the bin folder the tests start with.
template <class F>
F DataCenterFake(const char* name) {
  return FakeFunction<F>(FakesFolder("bin/datahub.so"), name);
}
template <class F>
F EngineFake(const char* name) {
  return FakeFunction<F>(FakesFolder("bin/svcengine.so"), name);
}

// The time templates, one letter each, so that a test reads the range and the
// number at a glance.
inline void LoadTimeTexts() {
  const std::string texts =
      "Time_Item_Now=now\nTime_Item_Second={SEC}s\nTime_Item_Minute={MINUTE}m\nTime_Item_Hour={HOUR}h\n"
      "Time_Item_Day={DAY}d\nTime_Item_Month={MONTH}mo\nTime_Item_Year={YEAR}y\n";
  ASSERT_EQ(KVStringBundle::LoadBundleTexts(u"platform", texts.data(), texts.size(), nullptr, 0), S_OK);
}

// An image element that only records what it is asked to show and how.
class RecordingImage : public ComObject<RecordingImage, TGFCustomElement<IGFElement, IGFElement>> {
 public:
  HRESULT SetImageFile(LPCWSTR path) override {
    file = path ? path : u"";
    return S_OK;
  }
  HRESULT SetImageData(const void* data, DWORD length) override {
    bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
    return S_OK;
  }
  HRESULT SetDrawMode(DWORD mode) override {
    drawMode = mode;
    return S_OK;
  }
  HRESULT SetDrawQuality(DWORD quality) override {
    drawQuality = quality;
    return S_OK;
  }
  bool QueryExtraInterface(REFIID riid, void** object) override { return QueryChainInterface(riid, object); }

  std::u16string file;
  std::vector<BYTE> bytes;
  DWORD drawMode = 99;
  DWORD drawQuality = 99;
};

inline HRESULT MakeRecordingImage(REFCLSID, REFIID iid, void** object) {
  auto image = MakeComObject<RecordingImage>();
  return image->QueryInterface(iid, object);
}

// Image elements made through the platform core record instead of drawing.
inline void UseRecordingImages() {
  Util::Core::GetPlatformCore()->RegisterClassFactory(CLSID_GFImage, &MakeRecordingImage);
}

inline const RecordingImage* Recorded(IGFElement* element) {
  return static_cast<RecordingImage*>(element);
}

}  // namespace model_test
