// The entry points of a hosted app, as the host resolves them by name.
#pragma once

#include <zelvo/host/IAppHost.h>
#include <zelvo/host/IZelvoRpcPacket.h>

extern "C" {
bool Startup(IAppHost* host, DWORD appId);
bool Run(DWORD appId, DWORD reserved, const WCHAR* args);
bool Exit();
bool Cleanup();
int OnCallAPI(IZelvoRpcPacket* packet);
bool OnResult(IHostPacket* packet);
}

using AppStartupFunction = bool (*)(IAppHost*, DWORD);
using AppRunFunction = bool (*)(DWORD, DWORD, const WCHAR*);
using AppExitFunction = bool (*)();
using AppCleanupFunction = bool (*)();
using AppOnCallAPIFunction = int (*)(IZelvoRpcPacket*);
using AppOnResultFunction = bool (*)(IHostPacket*);
