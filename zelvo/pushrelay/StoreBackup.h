// A copy of the store a user can keep: every message, with its id, time and
// read state, and the shielded apps, one record a line, as text or as JSON; read
// back into an empty store record for record. The change journal is history,
// not content, and is not copied.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "PushRelayStore.h"

namespace PushRelay {

class StoreBackup {
 public:
  enum class Format { Text, Json };

  // Writes every record in one read transaction, so that a store being written
  // meanwhile is copied as it stood at one moment. False (with the reason) on a
  // store failure.
  static bool Export(PushRelayStore& store, Format format, std::ostream& out, std::string* error);

  struct ImportResult {
    bool ok = false;
    std::int64_t records = 0;
    std::string error;  // with the line number of a bad record
  };
  // Reads an export (either format, line by line) into an empty store, in one
  // transaction: a bad line or a failure leaves the store as it was. Each message
  // is journaled as new, so running pages show it.
  static ImportResult Import(PushRelayStore& store, std::istream& in);

  struct VacuumResult {
    bool ok = false;
    std::int64_t bytesBefore = 0;  // the database and its WAL
    std::int64_t bytesAfter = 0;
    std::string error;
  };
  // Rebuilds the file without its free pages and empties the WAL.
  static VacuumResult Vacuum(PushRelayStore& store);
};

}  // namespace PushRelay
