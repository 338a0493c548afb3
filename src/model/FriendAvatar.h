// Friends' names and pictures for the share rows: the display name from the
// platform's friend list, and an avatar image that is the friend's own picture
// when the platform holds one, else one of the built-in head pictures in the
// platform's "Data\Head\" folder.
#pragma once

#include <string>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVTypes.h>

#include "model/FriendEntry.h"

namespace FriendAvatar {

enum class HeadPictureSize : DWORD {
  Small = 1,   // "N_16.bmp"
  Normal = 2,  // "N.png"; what the rows show
  Large = 3,   // "N_100.gif"
};

// What a friend without a known name is called.
enum class NameFallback {
  Number,            // the foundation library's text of the friend id (shares)
  NumberInBrackets,  // "(12345)" (my shares)
};

// The parent of the platform's bin folder + "Data\Head\".
std::u16string HeadFolder();

// The head folder + the file of picture `number` (0 is the first, file 1) in
// that size; the first picture's file of the size when that file is missing.
std::u16string HeadPicturePath(WORD number, HeadPictureSize size);

// A new image element showing the friend's picture; empty for friend id 0, or
// when no image element can be made.
ComPtr<IGFElement> MakeAvatar(DWORD friendId);

// Fills the entry's friend detail word, display name and avatar, the avatar
// stretched with the best quality.
void CompleteFriendEntry(FriendEntry& entry, NameFallback fallback);
// Its two halves: the friend detail word and the display name, or the avatar.
void CompleteFriendName(FriendEntry& entry, NameFallback fallback);
void CompleteFriendAvatar(FriendEntry& entry);

}  // namespace FriendAvatar
