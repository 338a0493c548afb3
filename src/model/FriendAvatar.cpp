/*
 * Gives friend entries a display name and an avatar from the details the platform holds. A lookup
 * yields the details or nothing; the name half and the avatar half both work from that result and
 * have their own fallbacks, so a friend without details still gets a name and, if an image element
 * can be made, a built-in head picture. The platform's own picture is tried first, through two
 * data center functions.
 */
#include "model/FriendAvatar.h"

#include <cstdint>
#include <cstdlib>

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "host/PlatformAccess.h"
#include "model/FileLooks.h"
#include "model/FriendDetails.h"

namespace FriendAvatar {
namespace {

// The data center's question "has this friend a picture of its own?" carries
// this number.
constexpr DWORD kOwnPictureQuestion = 12;

std::u16string HeadFileName(DWORD fileNumber, HeadPictureSize size) {
  switch (size) {
    case HeadPictureSize::Small:
      return KVFormatW(u"%u_16.bmp", fileNumber);
    case HeadPictureSize::Large:
      return KVFormatW(u"%u_100.gif", fileNumber);
    case HeadPictureSize::Normal:
      break;
  }
  return KVFormatW(u"%u.png", fileNumber);
}

// Loads the friend's own picture into image; false when the platform has none.
bool LoadOwnPicture(IGFElement* image, DWORD friendKey) {
  auto* dataCenter = zelvo_datacenter_wrapper::Instance();
  auto hasPicture = dataCenter->Entry<FriendHasPictureFunction>(DataCenterEntry::kFriendHasPicture);
  auto picture = dataCenter->Entry<FriendPictureFunction>(DataCenterEntry::kFriendPicture);
  // Either function may be absent from the data center; that counts as having no picture, and the
  // caller falls back to a head picture.
  if (!hasPicture || !picture || !hasPicture(friendKey, kOwnPictureQuestion)) return false;
  BYTE* block = nullptr;
  DWORD length = 0;
  picture(friendKey, &block, &length);
  ComPtr<IKVBuffer> buffer;
  // The checks run left to right: no buffer is made for an empty block, and nothing is written
  // unless the buffer was made.
  const bool copied = block && length != 0 && SUCCEEDED(Util::Data::CreateKVBuffer(buffer.Put())) &&
                      SUCCEEDED(buffer->Write(block, length));
  // The block belongs to this function once the call returns it. It is freed before the result is
  // tested, so the failure path releases it too; freeing null does nothing.
  std::free(block);
  if (!copied) return false;
  image->SetImageData(buffer->GetData(), static_cast<DWORD>(buffer->GetLength()));
  return true;
}

}  // namespace

std::u16string HeadFolder() {
  // The text is appended without a separator, so this relies on the parent folder ending in a
  // backslash.
  return Util::FS::GetParentDir(BinPath().c_str()).Str() + u"Data\\Head\\";
}

// Number 4 in Large gives "5_100.gif". The addition is done in 32 bits, so 65535 gives file 65536
// and does not wrap to 0. The fallback path is returned without checking that its file exists.
std::u16string HeadPicturePath(WORD number, HeadPictureSize size) {
  const std::u16string folder = HeadFolder();
  std::u16string path = folder + HeadFileName(static_cast<DWORD>(number) + 1, size);
  if (FileThereThisTurn(path)) return path;
  return folder + HeadFileName(1, size);
}

namespace {

// The avatar of a friend whose details were looked up already (nothing: the
// data center has none); *file is the head picture it shows, left empty for
// the friend's own picture.
ComPtr<IGFElement> MakeAvatarOf(DWORD friendId, const std::optional<FriendDetails>& details, std::u16string* file) {
  if (friendId == 0) return nullptr;
  ComPtr<IGFElement> image;
  IKVPlatformCore* core = Util::Core::GetPlatformCore();
  if (!core || FAILED(core->CreateObject(CLSID_GFImage, IGFElement::iid, image.PutVoid())) || !image)
    return nullptr;

  // Returning here leaves the file name empty, which tells the caller that no head picture is
  // used. Without details the own picture is not tried, and head number 0 selects the first
  // built-in picture.
  if (details && LoadOwnPicture(image.Get(), details->FriendKey())) return image;
  *file = HeadPicturePath(details ? details->HeadNumber() : 0, HeadPictureSize::Normal);
  image->SetImageFile(file->c_str());
  return image;
}

}  // namespace

ComPtr<IGFElement> MakeAvatar(DWORD friendId) {
  // Tested here as well so that id 0 costs no lookup.
  if (friendId == 0) return nullptr;
  std::u16string file;
  return MakeAvatarOf(friendId, FriendDetails::Lookup(friendId), &file);
}

namespace {

// Tries the given name, then the nickname, then the friend id. Each name is trimmed before the
// test, so one made only of blanks counts as missing. For id 12345 without a name the result is
// "(12345)" or the plain number text, by the fallback. Without details the entry's friend detail
// word stays as it was.
void CompleteName(FriendEntry& entry, NameFallback fallback, const std::optional<FriendDetails>& details) {
  CKVStringW name;
  if (details) {
    entry.SetFriendDetailWord(details->FriendKey());
    name = CKVStringW(details->GivenName()).Trim();
    if (name.IsEmpty()) name = CKVStringW(details->Nickname()).Trim();
  }
  if (name.IsEmpty()) {
    name = fallback == NameFallback::NumberInBrackets ? CKVStringW(KVFormatW(u"(%lu)", entry.FriendId()))
                                                      : Util::Convert::NumberToText(entry.FriendId());
  }
  entry.SetDisplayName(name.Str());
}

void CompleteAvatar(FriendEntry& entry, const std::optional<FriendDetails>& details) {
  // The previous avatar is let go before the new one is made.
  entry.SetAvatar(nullptr);
  std::u16string file;
  ComPtr<IGFElement> avatar = MakeAvatarOf(entry.FriendId(), details, &file);
  if (avatar) {
    avatar->SetDrawMode(GF_IMAGE_STRETCH);
    avatar->SetDrawQuality(GF_QUALITY_BEST);
  }
  // Also reached when no image could be made: the entry then gets an empty avatar and an empty
  // file name.
  entry.SetAvatar(std::move(avatar), std::move(file));
}

}  // namespace

void CompleteFriendEntry(FriendEntry& entry, NameFallback fallback) {
  // One lookup serves both halves, so name and picture come from the same details; calling the two
  // functions below in turn would look the friend up twice.
  const std::optional<FriendDetails> details = FriendDetails::Lookup(entry.FriendId());
  CompleteName(entry, fallback, details);
  CompleteAvatar(entry, details);
}

void CompleteFriendName(FriendEntry& entry, NameFallback fallback) {
  CompleteName(entry, fallback, FriendDetails::Lookup(entry.FriendId()));
}

void CompleteFriendAvatar(FriendEntry& entry) {
  CompleteAvatar(entry, FriendDetails::Lookup(entry.FriendId()));
}

}  // namespace FriendAvatar
