#include "platform/xbase/dbf_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/temporary_file.h"
#include "platform/xbase/file_io.h"

namespace lumo::xbase {

namespace {

constexpr std::size_t kMaxHeaderBytes = 0x10000;  // the header length is a u16
constexpr std::size_t kCopyChunk = 1u << 20;
constexpr std::size_t kHeaderMapBytes = 8;  // version, date and count

std::tm LocalNow(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

bool TakeLock(int fd, DbfFile::LockMode mode) {
  int op = (mode == DbfFile::LockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd, op) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

DbfFile::Status OpenErrorStatus(int error) {
  return error == ENOENT || error == ENOTDIR ? DbfFile::Status::kNotFound
                                             : DbfFile::Status::kNoAccess;
}

void SetStatus(DbfFile::Status* status, DbfFile::Status value) {
  if (status) *status = value;
}

// A 0-byte file under the name of a table to be created holds nothing to
// lose (what a crash during a creation by an older version left): it may be
// replaced, unless its user protected it. Returns its descriptor, locked
// exclusively so that one creator alone replaces it, or -1 when the name holds
// anything else (status set).
int HoldEmptyFile(const std::string& path, DbfFile::Status* status) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) {
    *status = errno == ENOENT ? DbfFile::Status::kOk : OpenErrorStatus(errno);
    return -1;
  }
  *status = DbfFile::Status::kExists;
  if (!S_ISREG(named.st_mode) || named.st_size != 0 || !TemporaryFile::MayReplace(path)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat held {};
  if (fd < 0) return -1;
  if (!TakeLock(fd, DbfFile::LockMode::kExclusive) || ::fstat(fd, &held) != 0 ||
      held.st_size != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    ::close(fd);
    return -1;
  }
  *status = DbfFile::Status::kOk;
  return fd;
}

}  // namespace

DbfFile::DbfFile(std::string path, int fd, LockMode lockMode, bool readOnly, DbfHeader header,
                 std::uint32_t count, std::uint64_t fileSize)
    : path_(std::move(path)),
      fd_(fd),
      lockMode_(lockMode),
      readOnly_(readOnly),
      header_(std::move(header)),
      count_(count),
      fileSize_(fileSize),
      scratch_(header_.recordLength + 1) {
  if (!readOnly_) headerMap_.Map(fd_, kHeaderMapBytes);
}

DbfFile::~DbfFile() {
  headerMap_.Unmap();
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<DbfFile> DbfFile::Open(const std::string& path, LockMode mode, Status* status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    SetStatus(status, OpenErrorStatus(errno));
    return nullptr;
  }
  // Only regular files: opening a FIFO or a device could block or consume input.
  if (!S_ISREG(st.st_mode)) {
    SetStatus(status, Status::kNotDbase);
    return nullptr;
  }
  // A file without any write permission bit is read-only for every user,
  // root included, as a read-only file is on other systems.
  bool readOnly = (st.st_mode & 0222) == 0;
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0 && !readOnly && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    readOnly = true;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    SetStatus(status, OpenErrorStatus(errno));
    return nullptr;
  }
  if (!TakeLock(fd, mode)) {
    ::close(fd);
    SetStatus(status, Status::kLocked);
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetStatus(status, Status::kNotDbase);
    return nullptr;
  }
  // A 0-byte file holds no table and nothing to lose: it counts as missing,
  // and Create may put a table in its place.
  if (st.st_size == 0) {
    ::close(fd);
    SetStatus(status, Status::kNotFound);
    return nullptr;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  std::vector<std::uint8_t> head(std::min<std::uint64_t>(size, kMaxHeaderBytes));
  std::optional<DbfHeader> header;
  if (ReadAt(fd, head.data(), head.size(), 0)) header = DbfHeader::Parse(head);
  if (!header) {
    ::close(fd);
    SetStatus(status, Status::kNotDbase);
    return nullptr;
  }
  // Trust the smaller of the header's count and the records the file holds:
  // never read past the end, never count a record whose count was not written.
  const std::uint64_t complete = (size - header->headerLength) / header->recordLength;
  const auto count =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(header->recordCount, complete));
  SetStatus(status, Status::kOk);
  return std::unique_ptr<DbfFile>(
      new DbfFile(path, fd, mode, readOnly, std::move(*header), count, size));
}

std::unique_ptr<DbfFile> DbfFile::Create(const std::string& path, const DbfHeader& header,
                                         LockMode mode, Status* status) {
  Status held = Status::kOk;
  const int empty = HoldEmptyFile(path, &held);
  if (empty < 0 && held != Status::kOk) {
    SetStatus(status, held);
    return nullptr;
  }
  // The table is written beside its name and renamed into place once its
  // header and end mark are on the disk: the name only ever holds a whole
  // table, whenever a crash comes.
  std::string tempPath;
  int fd = TemporaryFile::Create(path, &tempPath, 0666);
  auto fail = [&](Status s) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(tempPath.c_str());
    }
    if (empty >= 0) ::close(empty);
    SetStatus(status, s);
    return nullptr;
  };
  if (fd < 0) return fail(OpenErrorStatus(errno));
  DbfHeader fresh = header;
  const std::tm today = LocalNow(std::time(nullptr));
  fresh.updateYear = today.tm_year + 1900;
  fresh.updateMonth = today.tm_mon + 1;
  fresh.updateDay = today.tm_mday;
  fresh.recordCount = 0;
  std::vector<std::uint8_t> bytes = fresh.Encode();
  bytes.push_back(DbfHeader::kEndMark);
  if (!WriteAt(fd, bytes.data(), bytes.size(), 0)) return fail(Status::kIoError);
  // The new file carries the lock the table is opened with from the moment
  // it has its name.
  if (!TakeLock(fd, mode)) return fail(Status::kLocked);
  const bool placed = empty >= 0 ? TemporaryFile::Commit(fd, tempPath, path)
                                 : TemporaryFile::CommitNew(fd, tempPath, path);
  if (!placed) return fail(errno == EEXIST ? Status::kExists : Status::kIoError);
  if (empty >= 0) ::close(empty);
  SetStatus(status, Status::kOk);
  std::unique_ptr<DbfFile> file(
      new DbfFile(path, fd, mode, false, std::move(fresh), 0, bytes.size()));
  file->dateStamped_ = true;
  return file;
}

std::uint64_t DbfFile::RecordOffset(std::uint32_t recno) const {
  return header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
}

const std::uint8_t* DbfFile::InWindow(std::uint32_t recno) const {
  if (recno < windowFirst_ || recno - windowFirst_ >= windowCount_) return nullptr;
  return window_.data() + static_cast<std::size_t>(recno - windowFirst_) * RecordLength();
}

void DbfFile::DropWindow() const {
  windowFirst_ = windowCount_ = lastRead_ = readAhead_ = 0;
}

DbfFile::Status DbfFile::ReadRecord(std::uint32_t recno, std::uint8_t* out) const {
  if (recno == 0 || recno > count_) return Status::kBadRecord;
  const std::size_t length = RecordLength();
  const std::uint8_t* held = InWindow(recno);
  if (held == nullptr) {
    const std::uint32_t most =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadWindowBytes / length));
    std::uint32_t ahead = recno == lastRead_ + 1 ? std::min(most, std::max(1u, readAhead_ * 2)) : 1;
    ahead = std::min(ahead, count_ - recno + 1);
    window_.resize(static_cast<std::size_t>(ahead) * length);
    if (!ReadAt(fd_, window_.data(), window_.size(), RecordOffset(recno))) {
      DropWindow();
      return Status::kIoError;
    }
    windowFirst_ = recno;
    windowCount_ = ahead;
    readAhead_ = ahead;
    held = window_.data();
  }
  std::copy(held, held + length, out);
  lastRead_ = recno;
  return Status::kOk;
}

DbfFile::Status DbfFile::ReadRecords(std::uint32_t first, std::uint32_t count,
                                     std::uint8_t* out) const {
  if (first == 0 || first > count_ || count > count_ - first + 1) return Status::kBadRecord;
  const std::size_t bytes = static_cast<std::size_t>(count) * RecordLength();
  return ReadAt(fd_, out, bytes, RecordOffset(first)) ? Status::kOk : Status::kIoError;
}

// A change of a record that the window holds is made there too.
void DbfFile::PatchWindow(std::uint32_t recno, std::size_t at, const std::uint8_t* data,
                          std::size_t size) {
  if (const std::uint8_t* held = InWindow(recno)) {
    std::copy(data, data + size, const_cast<std::uint8_t*>(held) + at);
  }
}

DbfFile::Status DbfFile::CheckWritable(std::uint32_t recno) const {
  if (fd_ < 0) return Status::kIoError;
  if (readOnly_) return Status::kReadOnly;
  if (recno == 0 || recno > count_) return Status::kBadRecord;
  return Status::kOk;
}

DbfFile::Status DbfFile::WriteRecord(std::uint32_t recno, const std::uint8_t* data) {
  if (Status s = CheckWritable(recno); s != Status::kOk) return s;
  if (!WriteAt(fd_, data, RecordLength(), RecordOffset(recno))) {
    DropWindow();  // the file may hold part of it
    return Status::kIoError;
  }
  PatchWindow(recno, 0, data, RecordLength());
  return StampDate();
}

DbfFile::Status DbfFile::WriteDeletionFlag(std::uint32_t recno, bool deleted) {
  if (Status s = CheckWritable(recno); s != Status::kOk) return s;
  const std::uint8_t flag = deleted ? '*' : ' ';
  if (!WriteAt(fd_, &flag, 1, RecordOffset(recno))) return Status::kIoError;
  PatchWindow(recno, 0, &flag, 1);
  return StampDate();
}

DbfFile::Status DbfFile::AppendRecord(const std::uint8_t* data) {
  if (fd_ < 0) return Status::kIoError;
  if (readOnly_) return Status::kReadOnly;
  if (count_ == UINT32_MAX) return Status::kFull;
  // The record and the end mark first, the count afterwards: a crash between
  // the two leaves the old count, and the table opens without the new record.
  const std::uint64_t offset = RecordOffset(count_ + 1);
  std::copy(data, data + RecordLength(), scratch_.begin());
  scratch_[RecordLength()] = DbfHeader::kEndMark;
  if (!WriteAt(fd_, scratch_.data(), scratch_.size(), offset)) return Status::kIoError;
  if (Status s = WriteDateAndCount(count_ + 1); s != Status::kOk) return s;
  ++count_;
  fileSize_ = std::max(fileSize_, offset + scratch_.size());
  return Status::kOk;
}

// The date changes at local midnight (or when the clock is set): it is taken
// again when the day is over by the clock, and at least once a minute.
const DbfFile::LocalDate& DbfFile::Today() {
  const std::time_t now = std::time(nullptr);
  if (now >= todayUntil_ || now + 60 < todayUntil_) {
    const std::tm tm = LocalNow(now);
    today_ = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    const long leftToday = 86400L - (tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec);
    todayUntil_ = now + std::clamp(leftToday, 1L, 60L);
  }
  return today_;
}

DbfFile::Status DbfFile::WriteDateAndCount(std::uint32_t count) {
  if (header_.indexMarked) {
    if (Status s = ClearIndexMarks(); s != Status::kOk) return s;
  }
  const LocalDate& today = Today();
  std::uint8_t bytes[7];
  DbfHeader::EncodeDateAndCount(bytes, today.year, today.month, today.day, count);
  if (headerMap_.Mapped()) {
    if (!headerMap_.Store(1, bytes, sizeof bytes)) return Status::kIoError;
  } else if (!WriteAt(fd_, bytes, sizeof bytes, 1)) {
    return Status::kIoError;
  }
  header_.recordCount = count;
  dateStamped_ = true;
  return Status::kOk;
}

// Another program's table with a production .mdx index: our writes do not
// update that index, so on the first write the table stops saying it has
// one (that program then opens the table without it, and builds it anew
// when asked). The header is otherwise left as it is.
DbfFile::Status DbfFile::ClearIndexMarks() {
  std::vector<std::uint8_t> head(header_.headerLength);
  if (!ReadAt(fd_, head.data(), head.size(), 0)) return Status::kIoError;
  header_.ClearIndexMarks(head);
  if (!WriteAt(fd_, head.data(), head.size(), 0)) return Status::kIoError;
  header_.indexMarked = false;
  return Status::kOk;
}

DbfFile::Status DbfFile::StampDate() {
  if (dateStamped_) return Status::kOk;
  return WriteDateAndCount(count_);
}

DbfFile::Status DbfFile::Pack() {
  if (fd_ < 0) return Status::kIoError;
  if (readOnly_) return Status::kReadOnly;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Status::kIoError;
  std::string tempPath;
  int temp = TemporaryFile::Create(path_, &tempPath);
  if (temp < 0) return Status::kNoAccess;
  auto fail = [&](Status s) {
    ::close(temp);
    ::unlink(tempPath.c_str());
    return s;
  };

  const std::size_t length = RecordLength();
  std::vector<std::uint8_t> kept;
  std::vector<std::uint8_t> chunk;
  std::uint32_t keptCount = 0;
  std::uint64_t out = header_.headerLength;
  const std::uint32_t perChunk =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, kCopyChunk / length));
  for (std::uint32_t first = 1; first <= count_; first += perChunk) {
    const std::uint32_t n = std::min<std::uint32_t>(perChunk, count_ - first + 1);
    chunk.resize(static_cast<std::size_t>(n) * length);
    if (ReadRecords(first, n, chunk.data()) != Status::kOk) return fail(Status::kIoError);
    kept.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* rec = chunk.data() + static_cast<std::size_t>(i) * length;
      if (rec[0] == '*') continue;
      kept.insert(kept.end(), rec, rec + length);
      ++keptCount;
    }
    if (!WriteAt(temp, kept.data(), kept.size(), out)) return fail(Status::kIoError);
    out += kept.size();
  }
  // The header is carried over byte for byte (some writers keep data after the
  // descriptors); only the date and the record count change.
  std::vector<std::uint8_t> head(header_.headerLength);
  if (!ReadAt(fd_, head.data(), head.size(), 0)) return fail(Status::kIoError);
  const LocalDate& today = Today();
  DbfHeader::EncodeDateAndCount(head.data() + 1, today.year, today.month, today.day, keptCount);
  header_.ClearIndexMarks(head);
  const std::uint8_t endMark = DbfHeader::kEndMark;
  if (!WriteAt(temp, head.data(), head.size(), 0) || !WriteAt(temp, &endMark, 1, out) ||
      ::fchmod(temp, st.st_mode & 07777) != 0 || !TakeLock(temp, lockMode_)) {
    return fail(Status::kIoError);
  }
  // Only root may hand the file back to its owner; the packed table is usable either way.
  [[maybe_unused]] int owned = ::fchown(temp, st.st_uid, st.st_gid);
  if (!TemporaryFile::Commit(temp, tempPath, path_)) return fail(Status::kIoError);
  headerMap_.Unmap();
  ::close(fd_);
  fd_ = temp;
  headerMap_.Map(fd_, kHeaderMapBytes);
  header_.recordCount = keptCount;
  header_.indexMarked = false;
  count_ = keptCount;
  fileSize_ = out + 1;
  dateStamped_ = true;
  DropWindow();
  return Status::kOk;
}

DbfFile::Status DbfFile::Close() {
  if (fd_ < 0) return Status::kOk;
  // A table that did not reach the disk stays open, so that the caller can
  // try again; the data is in the file either way.
  if (!readOnly_ && ::fsync(fd_) != 0) return Status::kIoError;
  headerMap_.Unmap();
  ::close(fd_);
  fd_ = -1;
  return Status::kOk;
}

}  // namespace lumo::xbase
