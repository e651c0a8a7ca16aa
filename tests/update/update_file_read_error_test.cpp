// Read errors while loading an update file. The test program is linked with
// --wrap=read, so every read() of the reader comes here first; reads of the one
// file under test fail from a chosen offset on, as on a failing disk.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/update/update_test_files.h"
#include "update/update_file.h"

namespace {

struct FailingFile {
  dev_t device = 0;
  ino_t inode = 0;
  off_t failAt = -1;  // -1: no failure
} failing;

bool IsFailingFile(int fd) {
  struct stat info {};
  return failing.failAt >= 0 && fstat(fd, &info) == 0 && info.st_dev == failing.device &&
         info.st_ino == failing.inode;
}

}  // namespace

extern "C" ssize_t __real_read(int fd, void* buffer, size_t count);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count) {
  if (IsFailingFile(fd)) {
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position >= failing.failAt) {
      errno = EIO;
      return -1;
    }
    count = std::min(count, static_cast<size_t>(failing.failAt - position));
  }
  return __real_read(fd, buffer, count);
}

namespace lumo {
namespace {

using test::Header;

class UpdateFileReadErrorTest : public test::UpdateFileFolder {
 protected:
  void TearDown() override {
    failing = FailingFile{};
    UpdateFileFolder::TearDown();
  }

  std::string WriteFailing(const std::string& bytes, off_t failAt) {
    const std::string path = Write("f.dat", bytes);
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    failing = FailingFile{info.st_dev, info.st_ino, failAt};
    return path;
  }
};

TEST_F(UpdateFileReadErrorTest, EveryReadErrorFailsTheLoad) {
  const std::string header = Header("KBQ-V2", "010336");  // 18 bytes
  const std::string record = ":0300300002337A1E\r\n";     // 19 bytes
  const std::string bytes = header + record + ";block\r\n" + record;
  const off_t body = static_cast<off_t>(header.size());
  struct Case {
    const char* name;
    off_t failAt;
    bool header;  // ReadHeader succeeds
    int result;   // LoadResult
  };
  const Case cases[] = {
      {"in the type line", 3, false, CUpdateFile::kNoHeader},
      {"in the version line", 12, false, CUpdateFile::kNoHeader},
      {"in a record", body + 5, true, CUpdateFile::kReadFailed},
      {"at a record's checksum", body + 16, true, CUpdateFile::kReadFailed},
      {"between records and marker", body + 18, true, CUpdateFile::kReadFailed},
      {"in the marker", body + 19 + 3, true, CUpdateFile::kReadFailed},
      {"in the final block", body + 19 + 8 + 2, true, CUpdateFile::kReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CUpdateFile file(WriteFailing(bytes, c.failAt));
    ASSERT_TRUE(file.Open());
    std::string type, version;
    EXPECT_EQ(file.ReadHeader(type, version, true), c.header);
    EXPECT_FALSE(file.LoadBlocks());
    EXPECT_EQ(file.LoadResult(), c.result);
    EXPECT_EQ(file.BlockCount(), 0);
  }
  // The same file without the failure loads.
  failing = FailingFile{};
  CUpdateFile file(Write("f.dat", bytes));
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(file.LoadBlocks()) << file.LoadResult();
  EXPECT_EQ(file.BlockCount(), 2);
}

}  // namespace
}  // namespace lumo
