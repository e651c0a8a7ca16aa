/*
 * Checks the life of a temporary file written beside its target: creation under a name that
 * carries the writer's pid, commit under a name not yet taken, and removal of what ended writers
 * left behind. Name, pid and lock together tell a stale file from one in use, so the helpers spell
 * such names with a running or an ended pid to reach the different combinations. Tests that touch
 * the disk work in a folder of their own and compare what it holds afterwards.
 */
#include "platform/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// The pid of a process that has ended (and been reaped).
pid_t EndedPid() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and the stdio buffers that the child copied from the test
  // program.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child keeps its pid as a zombie and would still look alive to
  // a probe by pid.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is read in no particular order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// Spells the name format by hand: "Lumo.txt", 123 and 0 give ".Lumo.txt.lumo-tmp-123-0". A change
// of the format has to be made here too.
std::string TempName(const std::string& target, pid_t pid, int n = 0) {
  return "." + target + ".lumo-tmp-" + std::to_string(pid) + "-" + std::to_string(n);
}

TEST(TemporaryFile, IsNamedAfterItsTargetAndTheWriterLockedAndPrivate) {
  TempFolder folder;
  std::string first, second;
  const int a = TemporaryFile::Create(folder / "registry.reg", &first);
  const int b = TemporaryFile::Create(folder / "registry.reg", &second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string prefix =
      folder / (".registry.reg.lumo-tmp-" + std::to_string(::getpid()) + "-");
  EXPECT_EQ(first.substr(0, prefix.size()), prefix);
  EXPECT_NE(first, second);
  struct stat st {};
  ASSERT_EQ(::fstat(a, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // flock belongs to the open file description, so a second open conflicts with the writer even
  // within one process. LOCK_NB makes the attempt fail instead of waiting forever.
  const int other = ::open(first.c_str(), O_RDONLY);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);  // the writer holds it
  ::close(other);
  ::close(a);
  ::close(b);
}

TEST(TemporaryFile, CreateSkipsANameAStaleFileOfAnEarlierProcessHolds) {
  TempFolder folder;
  std::string path;
  const int fd = TemporaryFile::Create(folder / "t.dbf", &path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // The next number is taken by a file of our pid left from before.
  const std::string next = path.substr(0, path.rfind('-') + 1) +
                           std::to_string(std::stoi(path.substr(path.rfind('-') + 1)) + 1);
  // If the first name ended in -4, this takes -5: the second Create has to pass over it without
  // truncating it. The test relies on numbers rising by one.
  WriteFile(next, "left over");
  std::string again;
  const int fd2 = TemporaryFile::Create(folder / "t.dbf", &again);
  ASSERT_GE(fd2, 0);
  ::close(fd2);
  EXPECT_NE(again, next);
  EXPECT_EQ(ReadFile(next), "left over");
}

TEST(TemporaryFile, RecognisesOnlyItsOwnNames) {
  // An empty target stands for any target, yet the name must still contain one, as the last row
  // shows. The pid has to be all digits and not 0, and nothing may follow the final number.
  struct Case {
    const char* target;
    const char* name;
    bool ours;
  } cases[] = {
      {"Lumo.txt", ".Lumo.txt.lumo-tmp-123-0", true},
      {"Lumo.txt", ".Lumo.txt.lumo-tmp-123-45", true},
      {"", ".Lumo.txt.lumo-tmp-123-45", true},
      {"", ".a.b.lumo-tmp-9-9", true},
      {"Lumo.txt", ".Other.txt.lumo-tmp-123-0", false},
      {"Lumo.txt", ".Lumo.txt.lumo-tmp-123", false},
      {"Lumo.txt", ".Lumo.txt.lumo-tmp--0", false},
      {"Lumo.txt", ".Lumo.txt.lumo-tmp-12x-0", false},
      {"Lumo.txt", ".Lumo.txt.lumo-tmp-0-0", false},
      {"Lumo.txt", ".Lumo.txt.lumo-tmp-123-0~", false},
      {"Lumo.txt", "Lumo.txt.lumo-tmp-123-0", false},
      {"Lumo.txt", "Lumo.txt.tmp", false},
      {"Lumo.txt", ".Lumo.txt.XXXXXX", false},
      {"", ".lumo-tmp-1-1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TemporaryFile::IsTemporaryOf(c.target, c.name), c.ours) << c.target << " " << c.name;
  }
}

TEST(TemporaryFile, RemovesOnlyStaleFilesOfItsTarget) {
  TempFolder folder;
  const pid_t ended = EndedPid();
  const std::string stale = TempName("Lumo.txt", ended);
  // Nobody locks this file: the running pid alone has to keep it.
  const std::string live = TempName("Lumo.txt", ::getpid(), 999);
  const std::string otherTarget = TempName("registry.reg", ended);
  const std::string lockedByLiveWriter = TempName("Lumo.txt", ended, 1);
  for (const std::string& name : {stale, live, otherTarget, lockedByLiveWriter}) {
    WriteFile(folder / name, "x");
  }
  WriteFile(folder / "Lumo.txt", "the report");
  WriteFile(folder / "Lumo.txt.tmp", "the user's");
  // A folder with a stale name must survive as well, since only files are removed.
  std::filesystem::create_directory(folder / TempName("Lumo.txt", ended, 2));
  // A writer whose pid this namespace cannot see still holds its lock.
  const int held = ::open((folder / lockedByLiveWriter).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // Only `stale` goes: it alone has the right target, an ended pid and no lock.
  EXPECT_EQ(TemporaryFile::RemoveStale(folder / "Lumo.txt"), 1);
  std::vector<std::string> expected = {
      "Lumo.txt",  "Lumo.txt.tmp",     live,
      otherTarget, lockedByLiveWriter, TempName("Lumo.txt", ended, 2)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(folder.Path()), expected);
  ::close(held);

  // Closing `held` released its lock, so that file is now stale too and makes two with
  // otherTarget. The live file and the folder still stay.
  EXPECT_EQ(TemporaryFile::RemoveStaleInFolder(folder.Path()), 2);  // the other target's too
  EXPECT_FALSE(std::filesystem::exists(folder / otherTarget));
}

TEST(TemporaryFile, RemovesStaleFilesBesideTheFileALinkLeadsTo) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "dotfiles");
  WriteFile(folder / "dotfiles/registry.reg", "kept");
  std::filesystem::create_symlink(folder / "dotfiles/registry.reg", folder / "registry.reg");
  WriteFile(folder / ("dotfiles/" + TempName("registry.reg", EndedPid())), "x");
  // The leftover lies beside the real file in dotfiles, not beside the link, so the link has to be
  // followed before the folder is searched.
  EXPECT_EQ(TemporaryFile::RemoveStale(folder / "registry.reg"), 1);
  EXPECT_EQ(Entries(folder / "dotfiles"), std::vector<std::string>{"registry.reg"});
}

TEST(TemporaryFile, CommitNewNeverReplacesAFile) {
  TempFolder folder;
  WriteFile(folder / "t.dbf", "someone's table");
  std::string temp;
  const int fd = TemporaryFile::Create(folder / "t.dbf", &temp);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(TemporaryFile::CommitNew(fd, temp, folder / "t.dbf"));
  // Checked directly after the call, before another one can change errno.
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(folder / "t.dbf"), "someone's table");
  // The refused commit left the descriptor and the temporary file usable, so the same pair can be
  // committed under a free name.
  EXPECT_TRUE(TemporaryFile::CommitNew(fd, temp, folder / "u.dbf"));
  ::close(fd);
  // The temporary name is gone once the commit has succeeded.
  EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"t.dbf", "u.dbf"}));
}

// A rename replaces any file of a folder the user may write: the writers ask
// first. Root may write everything, yet a file without its owner's write bit
// is read-only for root too.
TEST(TemporaryFile, AFileItsUserMayNotWriteIsNotToBeReplaced) {
  TempFolder folder;
  struct Case {
    const char* what;
    mode_t mode;
    bool replaceable;
  } cases[] = {
      {"ordinary", 0644, true},        {"private", 0600, true},
      {"read-only", 0444, false},      {"owner may not write", 0066, false},
      {"no permissions", 0000, false}, {"write only", 0200, true},
  };
  for (const Case& c : cases) {
    const std::string path = folder / c.what;
    WriteFile(path, "kept");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    int error = 0;
    // The owner's write bit decides: 0066 is refused although group and others may write, while
    // 0200 passes although nobody may read.
    EXPECT_EQ(TemporaryFile::MayReplace(path, &error), c.replaceable) << c.what;
    EXPECT_EQ(error, c.replaceable ? 0 : EACCES) << c.what;
  }
  EXPECT_TRUE(TemporaryFile::MayReplace(folder / "missing"));  // created, not replaced
}

}  // namespace
}  // namespace lumo
