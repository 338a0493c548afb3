// Building the request a share row hands to the platform's share manager to
// share its app again, and handing it over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <zelvo/libs/ShareDeskApi.h>

#include "model/ShareMsgBase.h"

// The text as UTF-8 in a field of `size` bytes: at most `limit` bytes (and
// never more than size - 1), cut before a character that would not fit whole,
// the rest zero.
void SetRequestText(char* field, std::size_t size, const std::u16string& text, std::size_t limit = SIZE_MAX);

// The bytes a URL-encoded parameter stands for: "+" a space, "%XX" the byte it
// spells, a lone "%" itself, any other character its UTF-8 bytes.
std::string DecodeShareParameter(const std::u16string& parameter);

// Sets the parameter bytes and their count: the decoded parameter, at most
// `limit` bytes (never more than the field's 240), not ending inside a UTF-8
// character.
void SetRequestParameter(ShareWindowRequest& request, const std::u16string& parameter,
                         std::size_t limit = sizeof(ShareWindowRequest::parameter));

// How much of each text a row puts into its request.
struct ShareRequestCuts {
  std::size_t words, parameter, pictureUrl, appName, description;
  // The share row sends the words whatever the share kind, and the kind as it
  // stands; the my-share row sends them only with a picture of its own, and
  // kind 1 or 2.
  bool wordsOfEveryKind;
};
inline constexpr ShareRequestCuts kShareRowCuts{150, 240, 200, 60, 120, true};
// The parameter ends before its field's last byte: that byte stays the zero
// that closes it.
inline constexpr ShareRequestCuts kMyShareRowCuts{149, 239, 99, 60, 117, false};

// The request that shares the record's app again with the entry's words and
// parameter.
ShareWindowRequest MakeShareRequest(const ShareMsgBase& record, const FriendEntry& entry,
                                    const ShareRequestCuts& cuts);

// Reports the share window and shows it over `owner`.
void ShareAgain(const ShareWindowRequest& request, void* owner);

// Hands the request to the share manager, loaded from the bin folder on first
// use; dropped when the library or its export is missing.
void ShowShareWindow(const ShareWindowRequest& request, void* owner);
