// The host's answers about apps that this turn of the loop has had already.
// Rows of the same app ask the same details one after another (a page of
// messages from one app, a refresh of each row an update names): the first
// asks the host, the rest of the turn takes its answer. What is held goes when
// the turn ends, when the host delivers an event (an install, an update and
// the like may change the details), when the app asks the host to update an
// app's details, and with another host or caller. Only answers are held: a
// call that failed is made again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <zelvo/groundwork/KVTypes.h>

class IAppHost;

namespace HeldAppAnswers {

// The answer held for the app's key in this turn from that host and caller.
std::optional<std::u16string> Find(IAppHost* host, DWORD caller, DWORD appId, std::u16string_view key);
void Hold(IAppHost* host, DWORD caller, DWORD appId, std::u16string_view key, const std::u16string& answer);
void Forget();

}  // namespace HeldAppAnswers
