// The three ways of calling the host by name: post and forget, wait for the
// result, and post with a result callback. Each returns S_OK or E_FAIL.
#pragma once

#include <functional>
#include <initializer_list>

#include <zelvo/host/PacketLayout.h>

#include "host/Callback.h"
#include "host/PacketReader.h"

// Passed as the caller: the app's own id, as given to Startup.
inline constexpr DWORD kSelfCaller = 0xFFFFFFFFu;

// How long a waiting call blocks the UI thread at most.
inline constexpr DWORD kCallTimeoutMs = 3000;

namespace HostCall {

DWORD ResolveCaller(DWORD caller);

HRESULT Post(const WCHAR* api, DWORD caller, std::initializer_list<PacketField> args);

// `readResult` reads the result packet into the caller's out-values; it is not
// called when the host gives no result, so out-values keep their initial values.
HRESULT Wait(const WCHAR* api, DWORD caller, std::initializer_list<PacketField> args,
             const std::function<void(PacketReader&)>& readResult);

// For a call without arguments: the call's buffer is not touched at all.
HRESULT WaitWithoutArguments(const WCHAR* api, DWORD caller, const std::function<void(PacketReader&)>& readResult);

// With a handler, a Callback2 is stored in the host's first callback table
// under the call id; its result arrives later through OnResult.
HRESULT PostWithCallback(const WCHAR* api, DWORD caller, std::initializer_list<PacketField> args,
                         ResultFunction handler, void* userData);

}  // namespace HostCall
