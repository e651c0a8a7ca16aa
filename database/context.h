#pragma once

namespace lumo::db {

// The state the database calls share: the error code of the last failure
// (kept until the caller resets it) and the access mode used by opens and
// creates: 0 shares the file with other users, 1 takes it exclusively (while
// a file is created or an index rebuilt).
//
// A context is not thread-safe; every table owner keeps its own (the charge
// table is used from two threads under its own lock, the address table only
// from the user interface thread, so one shared error code would be a race).
class Context {
 public:
  static constexpr int kAccessShared = 0;
  static constexpr int kAccessExclusive = 1;

  int ErrorCode() const { return errorCode_; }
  void SetErrorCode(int code) { errorCode_ = code; }
  // Records a failure and returns its code.
  int Fail(int code) {
    errorCode_ = code;
    return code;
  }

  int AccessMode() const { return accessMode_; }
  void SetAccessMode(int mode) { accessMode_ = mode; }

 private:
  int errorCode_ = 0;
  int accessMode_ = kAccessShared;
};

}  // namespace lumo::db
