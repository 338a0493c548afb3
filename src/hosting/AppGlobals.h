// The process-wide values behind the entry points, all zero at load: the host
// connection (host/HostConnection.h: the host, the app's id, the last Run's id),
// which the entry points set for the host channel, and the module.
#pragma once

#include "host/HostConnection.h"

class AppModule;

struct AppGlobals {
  AppModule* module = nullptr;
};

AppGlobals& Globals();
