// The base of the four message records. A record is built once from the push
// store's record (or group of records), copies everything it shows, and never
// points into the store's memory; whoever built it owns it.
#pragma once

#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/pushrelay/StoreRecords.h>

class MsgBase {
 public:
  virtual ~MsgBase() = default;
  MsgBase(const MsgBase&) = delete;
  MsgBase& operator=(const MsgBase&) = delete;

  // The store's message id; system messages only, 0 for the other kinds.
  DWORD MsgId() const { return msgId_; }
  // My shares are filed as shares.
  RecordKind Kind() const { return kind_; }

 protected:
  explicit MsgBase(RecordKind kind) : kind_(kind) {}

  DWORD msgId_ = 0;

 private:
  RecordKind kind_;
};
