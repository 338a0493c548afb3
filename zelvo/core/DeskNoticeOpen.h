// Opening a desktop program's message starts no app: the notice server is told,
// so that it can hand the open on to the program as the notice's action.
#pragma once

#include <cstdint>
#include <string>

// True when the launch was a desktop program's message and the server was asked.
bool HandOpenToNoticeServer(std::uint32_t appId, const std::u16string& launchText);
