// The demo world: the apps and friends of the demo tables, with a plain icon of
// one colour per app wherever the root holds no drawn one.
#include <filesystem>
#include <array>
#include <fstream>

#include <zelvo/libs/LinkedPlatformApi.h>

#include "common/SqliteDb.h"
#include "WorldTransaction.h"
#include "ZelvoState.h"
#include "tools/DemoWorld.h"

namespace ZelvoState {

namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

// A square RGB picture of one colour with a darker frame, as PNG bytes. The
// image data is stored uncompressed (deflate's stored blocks), which is small
// enough at these sizes and needs no compressor.
std::vector<std::uint8_t> SquarePng(int side, std::uint32_t rgb) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < side; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < side; ++x) {
      const bool frame = x == 0 || y == 0 || x == side - 1 || y == side - 1;
      for (int shift = 16; shift >= 0; shift -= 8) {
        const auto channel = static_cast<std::uint8_t>(rgb >> shift);
        raw.push_back(frame ? channel / 2 : channel);
      }
    }
  }
  std::vector<std::uint8_t> zlib{0x78, 0x01};
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<std::uint8_t>(n));
    zlib.push_back(static_cast<std::uint8_t>(n >> 8));
    zlib.push_back(static_cast<std::uint8_t>(~n));
    zlib.push_back(static_cast<std::uint8_t>(~n >> 8));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (last) break;
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(zlib, b << 16 | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(side));
  PutBigEndian(header, static_cast<std::uint32_t>(side));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

bool WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

constexpr std::array<std::uint32_t, 6> kPalette{0x3A7BD5, 0xE4572E, 0x17BEBB, 0xFFC914, 0x76B041, 0x9B5DE5};

// 2026-01-01 00:00:00 UTC; the demo apps were published in the weeks before it.
constexpr std::uint32_t kDemoNewestDate = 1767225600;

}  // namespace

bool World::SeedDemoWorld() {
  WorldTransaction transaction(*db_);
  if (!transaction.Began()) return false;
  for (const char* table :
       {"DELETE FROM apps", "DELETE FROM friends", "DELETE FROM settings", "DELETE FROM roam_booleans",
        "DELETE FROM roam_numbers", "DELETE FROM web_hosts"}) {
    if (db_->Exec(table) != 0) return false;
  }

  for (std::size_t i = 0; i < DemoWorld::kApps.size(); ++i) {
    const DemoWorld::App& demo = DemoWorld::kApps[i];
    AppInfo app;
    app.id = demo.id;
    app.name = demo.name;
    app.category = demo.category;
    app.maker = demo.maker;
    app.description = demo.description;
    app.version = std::to_string(1 + i % 3) + "." + std::to_string(i % 4) + "." + std::to_string(i);
    app.onlineDate = kDemoNewestDate - static_cast<std::uint32_t>(i) * 11 * 86400;
    const std::string stem = "Data/AppIcons/" + std::to_string(demo.id);
    app.icon16 = stem + "_16.png";
    app.icon48 = stem + "_48.png";
    // The build draws the demo icons into the root; a plain square stands in
    // only where a root has none (a test's temporary root, say).
    const std::uint32_t colour = kPalette[i % kPalette.size()];
    for (const auto& [path, size] : {std::pair{app.icon16, 16}, std::pair{app.icon48, 48}}) {
      std::error_code ignored;
      if (!std::filesystem::exists(IconPath(path), ignored) && !WriteFile(IconPath(path), SquarePng(size, colour))) {
        return false;
      }
    }
    // Every third app is installed; one install fails; the last app's details
    // arrive only when the platform is asked to update them.
    app.installed = i % 3 == 0;
    app.installSucceeds = demo.id != 2010;
    app.detailsHeldBack = i + 1 == DemoWorld::kApps.size();
    if (!PutApp(app)) return false;
  }

  for (std::size_t i = 0; i < DemoWorld::kFriends.size(); ++i) {
    const DemoWorld::Friend& demo = DemoWorld::kFriends[i];
    FriendInfo person;
    person.id = demo.number;
    person.key = 7001 + static_cast<std::uint32_t>(i);
    person.nickname = demo.nickname;
    person.givenName = demo.givenName;
    person.headPicture = static_cast<std::uint16_t>(demo.headPicture);
    // Two friends have pictures of their own.
    if (i % 4 == 1) person.picture = SquarePng(48, kPalette[(i + 2) % kPalette.size()]);
    if (!PutFriend(person)) return false;
  }

  const std::vector<std::uint8_t> key{0x5a, 0x31, 0xc4, 0x07, 0x9e, 0x22, 0xb8, 0x4f,
                                      0x10, 0xd3, 0x6a, 0xe5, 0x81, 0x3c, 0xf0, 0x02};
  // Roam number 11 at 2: each app's own shield setting counts; the app the
  // store's demo shields is shielded here too.
  if (!SetAccountNumber(10001) || !SetWebSignInKey(key) || !SetRoamNumber(kRoamNumberDynamicShield, 2) ||
      !SetRoamBoolean(DemoWorld::kShieldedApp, kAppRoamFlagDynamicShield, true) || !SetDesktopPage(0) || !SetOnline(true) ||
      !SetWebHosts({"zelvo.example", "apps.zelvo.example"})) {
    return false;
  }
  return transaction.Commit();
}

}  // namespace ZelvoState
