/*
 * Checks how a RegistryFile loads its store from disk and saves it again without losing what the
 * user had. Load() comes first and leaves a status behind; the next Save() depends on it, since
 * content that was not read in full has to be copied to a backup before it is replaced. The tests
 * list the folder after a save to show that no temporary file stays, also when the write fails.
 * The rest covers special targets, such as links, read-only files, folders and pipes, and the
 * choice of the default path.
 */
#include "platform/registry/registry_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/registry/atomic_file_writer.h"
#include "platform/temporary_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace lumo {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempFolder;
using test::WriteFile;

// Exactly what the writer produces for one key with the DWORD Port set to 3, so it serves both as
// a file to load and as the expected result of a save.
const std::string kSmallFile =
    "REGEDIT4\r\n\r\n[HKEY_USERS\\Lumo]\r\n\"Port\"=dword:00000003\r\n\r\n";

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RegistryFile, MissingFileGivesAnEmptyStoreAndSaveCreatesItsFolders) {
  TempFolder temp;
  // Neither of the two folders exists yet, so the save has to create both levels.
  const std::string path = temp / "config/lumo-config/registry.reg";
  RegistryFile file(path);
  EXPECT_EQ(file.Load().status, RegistryFileStatus::kMissing);
  // A missing file counts as sound: nothing can be lost, and the save below makes no backup.
  EXPECT_TRUE(file.LastLoad().Sound());
  file.Store().CreateKey("HKEY_USERS\\Lumo")->SetDword("Port", 3);
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(ReadFile(path), kSmallFile);
  EXPECT_TRUE(file.BackupPath().empty());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // With no earlier file to take the mode from, the new one is readable and writable for its owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  RegistryFile again(path);
  EXPECT_EQ(again.Load().status, RegistryFileStatus::kLoaded);
  EXPECT_EQ(again.Store().FindKey("HKEY_USERS\\Lumo")->Find("Port")->FirstDword(), 3u);
  EXPECT_EQ(FolderEntries(temp / "config/lumo-config"), std::vector<std::string>{"registry.reg"});
}

TEST(RegistryFile, ReplacingKeepsTheFileModeAndLeavesNoTemporaryFile) {
  TempFolder temp;
  const std::string path = temp / "registry.reg";
  WriteFile(path, kSmallFile);
  ::chmod(path.c_str(), 0644);
  RegistryFile file(path);
  ASSERT_EQ(file.Load().status, RegistryFileStatus::kLoaded);
  file.Store().FindKey("HKEY_USERS\\Lumo")->SetDword("Port", 4);
  ASSERT_TRUE(file.Save());
  struct stat info {};
  ::stat(path.c_str(), &info);
  // The old mode has to be carried over, because a file created anew would have 0600, as in the
  // test above.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_NE(ReadFile(path).find("dword:00000004"), std::string::npos);
  EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"registry.reg"});
}

// A save that a kill ended leaves its temporary file; the next start's load
// removes it.
TEST(RegistryFile, LoadRemovesWhatASaveEndedByACrashLeft) {
  TempFolder temp;
  const std::string path = temp / "registry.reg";
  WriteFile(path, kSmallFile);
  // The child only creates the temporary file and leaves through _exit(), which runs no
  // destructors, so nothing tidies up, just as after a kill.
  const pid_t child = ::fork();
  if (child == 0) {
    std::string name;
    ::_exit(TemporaryFile::Create(path, &name) >= 0 ? 0 : 1);
  }
  int status = 0;
  // Once the wait returns, the child has ended and its file is on disk. The two entries are the
  // registry file and the leftover, which shows that there is something for Load() to remove.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(FolderEntries(temp.Path()).size(), 2u);
  RegistryFile file(path);
  EXPECT_EQ(file.Load().status, RegistryFileStatus::kLoaded);
  EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"registry.reg"});
}

// The disk fills up in the middle of the write (here: a file size limit).
TEST(RegistryFile, AFailingWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder temp;
  const std::string path = temp / "registry.reg";
  WriteFile(path, kSmallFile);
  RegistryFile file(path);
  ASSERT_EQ(file.Load().status, RegistryFileStatus::kLoaded);
  // Each key line is longer than 20 bytes, so 200 of them come to well over 4000, far beyond the
  // limit of 512 set below.
  for (int i = 0; i < 200; ++i) file.Store().CreateKey("HKEY_USERS\\Lumo\\K" + std::to_string(i));

  // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, the
  // write fails with EFBIG instead, an error that Save() can handle.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  ::getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit small = oldLimit;
  // Only the soft limit is lowered, since a process without privileges can raise it again up to
  // the hard limit but could not undo a lower hard limit.
  small.rlim_cur = 512;
  ::setrlimit(RLIMIT_FSIZE, &small);
  bool saved = file.Save();
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  // The limit and the signal handler belong to the whole process, so both are restored before the
  // checks, which may write output of their own.
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  // The cause has to survive the removal of the temporary file, whose own system calls could
  // overwrite errno.
  EXPECT_EQ(file.LastError(), EFBIG);
  EXPECT_EQ(ReadFile(path), kSmallFile);
  EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"registry.reg"});
}

// The rename could replace it, but the user made it read-only (for root too).
TEST(RegistryFile, AReadOnlyFileIsNotReplacedAndTheSaveSaysWhy) {
  TempFolder temp;
  const std::string path = temp / "registry.reg";
  WriteFile(path, kSmallFile);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  RegistryFile file(path);
  ASSERT_EQ(file.Load().status, RegistryFileStatus::kLoaded);
  file.Store().CreateKey("HKEY_USERS\\Lumo\\New");
  EXPECT_FALSE(file.Save());
  EXPECT_EQ(file.LastError(), EACCES);  // what creating a file one may not write gives
  EXPECT_EQ(ReadFile(path), kSmallFile);
  EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"registry.reg"});
}

// The file is kept in another folder (dotfiles) and linked into the configuration folder.
TEST(RegistryFile, ASymbolicLinkStaysAndTheFileItLeadsToIsReplaced) {
  TempFolder temp;
  std::filesystem::create_directory(temp / "dotfiles");
  const std::string target = temp / "dotfiles/registry.reg";
  const std::string path = temp / "registry.reg";
  // Content that is not REGEDIT4 makes the first save write a backup, so links and backups are
  // tested together.
  WriteFile(target, "garbage");
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  RegistryFile file(path);
  EXPECT_EQ(file.Load().status, RegistryFileStatus::kNotRegedit4);
  file.Store().CreateKey("HKEY_USERS\\Lumo")->SetDword("Port", 3);
  ASSERT_TRUE(file.Save());
  // A plain rename onto the path would replace the link itself and leave the target with its old
  // content. The save therefore has to work on the file the link leads to.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFile(target), kSmallFile);
  EXPECT_EQ(ReadFile(file.BackupPath()), "garbage");

  // Saving a second time shows that the link is followed on later saves as well, after the target
  // has been replaced once.
  file.Store().FindKey("HKEY_USERS\\Lumo")->SetDword("Port", 4);
  ASSERT_TRUE(file.Save());
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_NE(ReadFile(target).find("dword:00000004"), std::string::npos);
  // The backup is not in this folder either, so it does not follow the link.
  EXPECT_EQ(FolderEntries(temp / "dotfiles"), std::vector<std::string>{"registry.reg"});
}

TEST(RegistryFile, AFolderThatCannotBeMadeFailsTheSave) {
  TempFolder temp;
  // A plain file stands where the parent folder would have to be, so neither opening it as a
  // folder nor creating one can succeed.
  WriteFile(temp / "plain", "not a folder");
  RegistryFile file(temp / "plain/registry.reg");
  file.Load();
  EXPECT_FALSE(file.Save());
  EXPECT_EQ(file.LastError(), ENOTDIR);
}

// The number of keys tells how much of a damaged file was still read; the label becomes part of
// the test's name.
struct UnsoundCase {
  const char* label;
  std::string content;
  RegistryFileStatus status;
  std::size_t keysRead;
};

std::string HugeLine() {
  // A single line of 8 MiB whose opening quote is never closed, with no key before it.
  return "REGEDIT4\r\n\r\n\"" + std::string(8 << 20, 'x') + "\r\n";
}

std::string Truncated() {
  // Breaks off inside "dword". The second key line is complete, so two keys are read although the
  // last value is lost.
  std::string text = kSmallFile + "[HKEY_USERS\\Lumo\\More]\r\n\"Flags\"=dwo";
  return text;
}

class RegistryFileUnsound : public testing::TestWithParam<UnsoundCase> {};

// Nothing is lost: the file stays as it was until the save, which first keeps a copy.
TEST_P(RegistryFileUnsound, GivesAClearResultAndIsKeptAsBackupBeforeTheSave) {
  const UnsoundCase& c = GetParam();
  TempFolder temp;
  const std::string path = temp / "registry.reg";
  WriteFile(path, c.content);
  RegistryFile file(path);
  RegistryLoadResult result = file.Load();
  EXPECT_EQ(result.status, c.status);
  EXPECT_FALSE(result.Sound());
  EXPECT_EQ(file.Store().KeyCount(), c.keysRead);
  // Loading alone must not change the file, however bad its content is.
  EXPECT_EQ(ReadFile(path), c.content);

  file.Store().CreateKey("HKEY_USERS\\Lumo\\New");
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(file.BackupPath(), path + ".bad");
  EXPECT_EQ(ReadFile(path + ".bad"), c.content);
  // A fresh object reads from disk, so this checks what was written and not what the first object
  // still holds in memory.
  RegistryFile reread(path);
  EXPECT_EQ(reread.Load().status, RegistryFileStatus::kLoaded);
  EXPECT_NE(reread.Store().FindKey("HKEY_USERS\\Lumo\\New"), nullptr);

  ASSERT_TRUE(file.Save());  // the backup is made once
  // The path tells of the latest save only. Without this rule each further save would add another
  // copy, and the first backup would no longer be the only one.
  EXPECT_TRUE(file.BackupPath().empty());
  EXPECT_EQ(FolderEntries(temp.Path()),
            (std::vector<std::string>{"registry.reg", "registry.reg.bad"}));
}

// In the binary case the literal is split after \x7F because "E" is a hex digit, and its length is
// given because of the zero bytes. An empty file is unsound, unlike a missing one. The largest
// case exceeds the limit by the ten bytes of its header line. The labels have no spaces or
// hyphens, since GoogleTest accepts only letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFileUnsound,
    testing::Values(UnsoundCase{"binary",
                                std::string("\x7F"
                                            "ELF\x02\x01\x01\0\0\0\xFF\xFE",
                                            13),
                                RegistryFileStatus::kNotRegedit4, 0},
                    UnsoundCase{"empty", "", RegistryFileStatus::kNotRegedit4, 0},
                    UnsoundCase{"truncated", Truncated(), RegistryFileStatus::kDamaged, 2},
                    UnsoundCase{"hugeLine", HugeLine(), RegistryFileStatus::kDamaged, 0},
                    UnsoundCase{"tooLarge",
                                "REGEDIT4\r\n" + std::string(RegistryFile::kMaxFileSize, ';'),
                                RegistryFileStatus::kTooLarge, 0}),
    [](const testing::TestParamInfo<UnsoundCase>& info) { return info.param.label; });

// A file saved as UTF-8 by a Linux editor is read as UTF-8 and written back
// in Windows-1252: the accented section stays one key, the names keep their
// letters. A Windows-1252 file is never taken for UTF-8.
TEST(RegistryFile, AUtf8FileIsReadAsUtf8AndWrittenBackInWindows1252) {
  struct Case {
    const char* label;
    std::string content;
    bool utf8;
    bool lost;
    std::string name;  // the value's text, UTF-8
  };
  // The section's ó is two bytes in UTF-8 but the single byte F3 in Windows-1252, so a wrong guess
  // about the encoding would give the key another name.
  const std::string key = "[HKEY_USERS\\Lumo\\Versi\xC3\xB3n]\n";
  // In the third case Ł and ź do not exist in Windows-1252 and become question marks, while ó does
  // and stays; this is what sets lostCharacters. The literal is split before "d", which is a hex
  // digit.
  const Case cases[] = {
      {"utf8", "REGEDIT4\n\n" + key + "\"Name\"=\"Jos\xC3\xA9 \xE2\x82\xAC\"\n", true, false,
       "José €"},
      {"byte-order mark", "\xEF\xBB\xBFREGEDIT4\n\n" + key + "\"Name\"=\"Ana\"\n", true, false,
       "Ana"},
      {"beyond Windows-1252",
       "REGEDIT4\n\n" + key +
           "\"Name\"=\"\xC5\x81\xC3\xB3"
           "d\xC5\xBA\"\n",
       true, true, "?ód?"},
      {"windows-1252", "REGEDIT4\n\n[HKEY_USERS\\Lumo\\Versi\xF3n]\n\"Name\"=\"Jos\xE9\"\n", false,
       false, "José"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder temp;
    const std::string path = temp / "registry.reg";
    WriteFile(path, c.content);
    RegistryFile file(path);
    EXPECT_EQ(file.Load().status, RegistryFileStatus::kLoaded);
    EXPECT_EQ(file.LastLoad().readAsUtf8, c.utf8);
    EXPECT_EQ(file.LastLoad().lostCharacters, c.lost);
    const RegistryKey* section = file.Store().FindKey("HKEY_USERS\\Lumo\\Versión");
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->Find("Name"), nullptr);
    EXPECT_EQ(section->Find("Name")->TextUtf8(), c.name);
    ASSERT_TRUE(file.Save());
    const std::string written = ReadFile(path);
    EXPECT_NE(written.find("Versi\xF3n]"), std::string::npos) << "in Windows-1252";
    // C3 is the first byte of ó and é in UTF-8, and no name here has a character that is C3 in
    // Windows-1252, so finding it would mean that UTF-8 was written.
    EXPECT_EQ(written.find("\xC3"), std::string::npos);
    EXPECT_EQ(file.Store().KeyCount(), 1u) << "one section, not a second spelling";
    // The status is kLoaded in all four cases, so the backup depends here on the lost characters
    // alone.
    EXPECT_EQ(std::filesystem::exists(path + ".bad"), c.lost) << "what was lost stays in the copy";
  }
}

TEST(RegistryFile, AnEarlierBackupIsNotOverwritten) {
  TempFolder temp;
  const std::string path = temp / "registry.reg";
  WriteFile(path + ".bad", "older backup");
  WriteFile(path + ".bad.1", "old backup");
  WriteFile(path, "garbage");
  RegistryFile file(path);
  file.Load();
  ASSERT_TRUE(file.Save());
  // Numbers are tried upwards until a name is free: .bad and .bad.1 are taken, so the copy goes to
  // .bad.2.
  EXPECT_EQ(file.BackupPath(), path + ".bad.2");
  EXPECT_EQ(ReadFile(path + ".bad"), "older backup");
  EXPECT_EQ(ReadFile(path + ".bad.2"), "garbage");
}

TEST(RegistryFile, AFolderInPlaceOfTheFileIsUnreadableAndNotReplaced) {
  TempFolder temp;
  const std::string path = temp / "registry.reg";
  std::filesystem::create_directory(path);
  // With a file inside, the folder cannot be removed by a simple rmdir or replaced by a rename.
  WriteFile(path + "/inside", "kept");
  RegistryFile file(path);
  EXPECT_EQ(file.Load().status, RegistryFileStatus::kUnreadable);
  EXPECT_EQ(file.LastLoad().error, EISDIR);
  EXPECT_FALSE(file.Save());
  EXPECT_EQ(ReadFile(path + "/inside"), "kept");
}

// Opening a named pipe for reading would wait for a writer that never comes.
TEST(RegistryFile, ANamedPipeInPlaceOfTheFileIsUnreadableAtOnce) {
  TempFolder temp;
  const std::string path = temp / "registry.reg";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  RegistryFile file(path);
  EXPECT_EQ(file.Load().status, RegistryFileStatus::kUnreadable);
  // The error has to come from looking at the file type, since an open for reading would block
  // here and the test would hang instead of failing.
  EXPECT_EQ(file.LastLoad().error, EINVAL);
}

TEST(RegistryFile, DefaultPathFollowsTheEnvironment) {
  {
    // This variable names the whole file, with nothing appended, and is set in a block of its own
    // so that it does not reach the checks below.
    ScopedEnv registry("LUMO_REGISTRY", "/tmp/demo/registry.reg");
    EXPECT_EQ(RegistryFile::DefaultPath(), "/tmp/demo/registry.reg");
  }
  // Cleared explicitly, because a value from the developer's own environment would override the
  // variables tested next.
  ScopedEnv registry("LUMO_REGISTRY", nullptr);
  ScopedEnv home("HOME", "/home/ana");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/etc/ana-config");
    EXPECT_EQ(RegistryFile::DefaultPath(), "/etc/ana-config/lumo-config/registry.reg");
  }
  // An unset, an empty and a relative folder all lead to .config below HOME. The cast gives the
  // list one element type; a bare nullptr would not fit with the strings.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    ScopedEnv config("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(RegistryFile::DefaultPath(), "/home/ana/.config/lumo-config/registry.reg");
  }
}

}  // namespace
}  // namespace lumo
