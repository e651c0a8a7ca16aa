#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/dbf_header.h"
#include "platform/xbase/mapped_header.h"

namespace lumo::xbase {

// A dBASE table file: the header, and records read and written by number
// (counting from 1). Every change is written to the file before the call
// returns (the record, then the header's date and count), so a crash of the
// program loses nothing that a call reported as stored, and a crash in the
// middle of a write leaves a table that opens with the records whose count
// reached the header. The file is synced to the disk on Pack and Close; what a
// power cut loses in between is up to the system's own write-back.
//
// An append costs one write, of the record with the end mark behind it; the
// header's date and count follow it through a shared mapping of the header
// (written with a second write where the file cannot be mapped). Reads go
// through a window of whole
// records: a record read right after its predecessor reads ahead (twice as
// far each time, up to kReadWindowBytes), any other read reads the one
// record, and the window keeps it for the next read of the same record.
class DbfFile {
 public:
  enum class Status {
    kOk,
    kNotFound,   // no such file, or a file of 0 bytes
    kNotDbase,   // not a dBASE III+/IV table (the file is left untouched)
    kNoAccess,   // the file exists but cannot be opened
    kLocked,     // another user holds a conflicting lock
    kExists,     // Create: a file of that name exists already
    kIoError,    // a read or write failed
    kReadOnly,   // the file is opened read-only
    kBadRecord,  // no record of that number
    kFull,       // the record count cannot grow further
  };
  enum class LockMode { kShared, kExclusive };

  static constexpr std::size_t kReadWindowBytes = 64u << 10;

  // Opens an existing table. A file whose permission bits allow no writing, or
  // that the process may not write, is opened read-only. The record count is
  // the smaller of the header's count and the complete records the file holds.
  static std::unique_ptr<DbfFile> Open(const std::string& path, LockMode mode, Status* status);
  // Creates a new, empty table, written beside its name and renamed into
  // place once complete; never replaces an existing file, except a 0-byte
  // one that its user may write.
  static std::unique_ptr<DbfFile> Create(const std::string& path, const DbfHeader& header,
                                         LockMode mode, Status* status);

  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  const std::string& Path() const { return path_; }
  const std::vector<DbfField>& Fields() const { return header_.fields; }
  std::uint8_t LanguageDriver() const { return header_.languageDriver; }
  std::size_t RecordLength() const { return header_.recordLength; }
  std::uint32_t RecordCount() const { return count_; }
  std::uint64_t FileSize() const { return fileSize_; }
  bool ReadOnly() const { return readOnly_; }

  // out receives RecordLength() bytes; byte 0 is the deletion flag (' ' or '*').
  Status ReadRecord(std::uint32_t recno, std::uint8_t* out) const;
  // Reads records first..first + count - 1 with one read, past the window
  // (out receives count x RecordLength() bytes).
  Status ReadRecords(std::uint32_t first, std::uint32_t count, std::uint8_t* out) const;
  Status WriteRecord(std::uint32_t recno, const std::uint8_t* data);
  Status AppendRecord(const std::uint8_t* data);
  Status WriteDeletionFlag(std::uint32_t recno, bool deleted);
  // Removes every record flagged deleted. The packed table is written beside
  // the old one and renamed over it, so a crash leaves either table whole.
  Status Pack();
  // Syncs to the disk and closes the file; nothing works afterwards. When the
  // sync fails the file stays open.
  Status Close();

 private:
  DbfFile(std::string path, int fd, LockMode lockMode, bool readOnly, DbfHeader header,
          std::uint32_t count, std::uint64_t fileSize);
  struct LocalDate {
    int year = 0, month = 1, day = 1;
  };
  std::uint64_t RecordOffset(std::uint32_t recno) const;
  const std::uint8_t* InWindow(std::uint32_t recno) const;
  void PatchWindow(std::uint32_t recno, std::size_t at, const std::uint8_t* data, std::size_t size);
  void DropWindow() const;
  const LocalDate& Today();
  Status WriteDateAndCount(std::uint32_t count);
  Status StampDate();
  Status ClearIndexMarks();
  Status CheckWritable(std::uint32_t recno) const;

  std::string path_;
  int fd_ = -1;
  LockMode lockMode_ = LockMode::kShared;
  bool readOnly_ = false;
  DbfHeader header_;
  std::uint32_t count_ = 0;
  std::uint64_t fileSize_ = 0;
  bool dateStamped_ = false;
  std::vector<std::uint8_t> scratch_;  // a record and the end mark
  // The read window: windowCount_ records from windowFirst_ on.
  mutable std::vector<std::uint8_t> window_;
  mutable std::uint32_t windowFirst_ = 0;
  mutable std::uint32_t windowCount_ = 0;
  mutable std::uint32_t lastRead_ = 0;
  mutable std::uint32_t readAhead_ = 0;  // records read on the last miss
  // The local date stamped into the header, taken again after at most a minute.
  LocalDate today_;
  std::time_t todayUntil_ = 0;
  MappedHeader headerMap_;  // bytes 1..7 (date and count), while writable
};

}  // namespace lumo::xbase
