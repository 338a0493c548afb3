/*
 * Holds the single connection record, made on first use.
 */
#include "host/HostConnection.h"

HostConnection& Connection() {
  static HostConnection connection;
  return connection;
}
