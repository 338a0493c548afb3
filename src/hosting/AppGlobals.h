// The four process-wide values behind the entry points; all zero at load.
#pragma once

#include <zelvo/groundwork/KVTypes.h>

class IAppHost;
class AppModule;

struct AppGlobals {
  IAppHost* host = nullptr;  // set by Startup, cleared by Cleanup; non-null: started
  DWORD appId = 0;           // the app's id as the host knows it
  DWORD runAppId = 0;        // first argument of the last Run
  AppModule* module = nullptr;
};

AppGlobals& Globals();
