// The app's connection to its host, as the host channel reads it. The entry
// points set it (hosting/Exports.cpp); all zero at load.
#pragma once

#include <zelvo/groundwork/KVTypes.h>

class IAppHost;

struct HostConnection {
  IAppHost* host = nullptr;  // set by Startup, cleared by Cleanup; non-null: started
  DWORD appId = 0;           // the app's id as the host knows it
  DWORD runAppId = 0;        // first argument of the last Run
};

HostConnection& Connection();
