#include "platform/xbase/mapped_header.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo::xbase {
namespace {

// A file cut to nothing behind the program's back: the store into its
// mapped header fails instead of ending the program with a bus error.
TEST(MappedHeader, StoreIntoAFileCutToNothingFails) {
  test::TempFolder dir;
  const std::string path = dir / "cut.dat";
  test::WriteFile(path, std::string(64, 'x'));
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  MappedHeader header;
  ASSERT_TRUE(header.Map(fd, 8));
  const std::uint8_t bytes[3] = {'a', 'b', 'c'};
  EXPECT_TRUE(header.Store(1, bytes, 3));
  EXPECT_EQ(test::ReadFile(path).substr(0, 5), "xabcx");
  EXPECT_FALSE(header.Store(6, bytes, 3));  // beyond what is mapped
  ASSERT_EQ(::ftruncate(fd, 0), 0);
  EXPECT_FALSE(header.Store(1, bytes, 3));
  EXPECT_FALSE(header.Store(1, bytes, 3));  // and again: the guard stays
  header.Unmap();
  ::close(fd);
}

}  // namespace
}  // namespace lumo::xbase
