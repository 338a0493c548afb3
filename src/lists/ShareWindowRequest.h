// Building the request a share row hands to the platform's share manager to
// share its app again, and handing it over.
#pragma once

#include <cstddef>
#include <string>

#include <zelvo/libs/ShareDeskApi.h>

// The text as UTF-8 in a field of `size` bytes: at most size - 1 bytes, cut
// before a character that would not fit whole, the rest zero.
void SetRequestText(char* field, std::size_t size, const std::u16string& text);

// The bytes a URL-encoded parameter stands for: "+" a space, "%XX" the byte it
// spells, a lone "%" itself, any other character its UTF-8 bytes.
std::string DecodeShareParameter(const std::u16string& parameter);

// Sets the parameter bytes: the decoded parameter, at most 240 bytes, not
// ending inside a UTF-8 character.
void SetRequestParameter(ShareWindowRequest& request, const std::u16string& parameter);

// Hands the request to the share manager, loaded from the bin folder on first
// use; dropped when the library or its export is missing.
void ShowShareWindow(const ShareWindowRequest& request, void* owner);
