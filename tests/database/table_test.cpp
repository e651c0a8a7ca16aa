/*
 * Runs the dBASE table layer on real files: records are created, appended, rewritten, deleted,
 * packed and walked in key order. The fixture makes t.dbf and its index t.lumoidx; many tests then
 * drop the table, change the bytes on disk and open it again to see what is accepted, rebuilt or
 * refused. Opening a table does not open its index: OpenIndex or CreateIndex comes first, then
 * SelectTag, and then Seek works and Top and Skip follow the keys. Failures leave their code in
 * the shared Context, which tests clear with SetErrorCode(0) before they check for the next one.
 */
#include "database/table.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/indexed_table.h"
#include "platform/temporary_file.h"
#include "platform/xbase/index_file.h"
#include "tests/database/table_files.h"

namespace lumo::db {
namespace {

using test::ReadFile;
using test::WriteFile;

// The raw offsets in the tests come from this schema. A record takes 1 + 10 + 6 = 17 bytes and the
// header 32 + 2 * 32 + 1 = 97, so record n starts at 97 + (n - 1) * 17. Another width or field
// here would shift them all.
std::vector<FieldInfo> Schema() {
  FieldInfo name;
  name.name = "NAME";
  name.type = 'C';
  name.width = 10;
  FieldInfo count;
  count.name = "COUNT";
  count.type = 'N';
  count.width = 6;
  return {name, count};
}

TagInfo NameTag(bool unique) {
  TagInfo tag;
  tag.name = "T_NAME";
  tag.keyField = "NAME";
  tag.unique = unique;
  return tag;
}

class TableTest : public ::testing::Test {
 protected:
  test::TempFolder dir_;
  // The paths are built from dir_, which must therefore be declared before them. The tables are
  // locals of the tests, so they are gone before the context and the folder are destroyed.
  std::string path_ = dir_ / "t.dbf";
  std::string indexPath_ = dir_ / "t.lumoidx";
  Context context_;

  // Appends the names in the order given, with COUNT equal to the record number. The index is
  // created while the table is empty, so each append has to enter its key itself. No tag is
  // selected on return. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  std::unique_ptr<Table> CreateWith(const std::vector<std::string>& names, bool unique = false) {
    auto table = Table::Create(context_, path_, Schema());
    EXPECT_NE(table, nullptr);
    EXPECT_NE(table->CreateIndex(NameTag(unique)), nullptr);
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(Add(*table, names[i], static_cast<long>(i + 1)), kOk);
    }
    return table;
  }
  // Returns the result of Append unchecked, since several tests expect a refusal such as kUnique
  // or kErrorReadOnly.
  static int Add(Table& table, const std::string& name, long count) {
    table.AppendStart();
    table.FindField("NAME")->AssignBytes(name);
    table.FindField("COUNT")->AssignLong(count);
    return table.Append();
  }
  // Walks in the order of the selected tag and stops at the first result that is not kOk, so an
  // error in the middle shows up as a list that is too short.
  static std::vector<std::string> NamesInOrder(Table& table) {
    std::vector<std::string> names;
    for (int rc = table.Top(); rc == kOk; rc = table.Skip(1)) {
      names.emplace_back(table.FindField("NAME")->TrimmedBytes());
    }
    return names;
  }
  std::unique_ptr<Table> Reopen() {
    auto table = Table::Open(context_, path_);
    EXPECT_NE(table, nullptr) << context_.ErrorCode();
    return table;
  }
};

TEST_F(TableTest, WritesAPlainDbaseFile) {
  {
    auto table = CreateWith({"Ana", "Bea"});
    ASSERT_EQ(table->Go(1), kOk);
    ASSERT_EQ(table->Delete(), kOk);
    ASSERT_EQ(table->Close(), kOk);
  }
  const std::string f = ReadFile(path_);
  // 97 bytes of header, two records of 17 and the end mark make 132.
  ASSERT_EQ(f.size(), 32u + 2 * 32 + 1 + 2 * 17 + 1);
  EXPECT_EQ(f[0], 0x03);
  EXPECT_EQ(std::memcmp(f.data() + 4, "\x02\0\0\0", 4), 0);        // record count
  EXPECT_EQ(std::memcmp(f.data() + 8, "\x61\x00\x11\x00", 4), 0);  // 97 and 17
  EXPECT_EQ(f[28], 0);                                             // no .mdx
  EXPECT_EQ(f[29], 0x02);                                          // code page 850
  // The length is given because the zero byte belongs to the comparison; built from the literal
  // alone, the string would end after four characters.
  EXPECT_EQ(f.substr(32, 5), std::string("NAME\0", 5));
  EXPECT_EQ(f[32 + 11], 'C');
  EXPECT_EQ(f[32 + 16], 10);
  EXPECT_EQ(f[32 + 31], 0);  // no .mdx tag
  EXPECT_EQ(f[64 + 11], 'N');
  EXPECT_EQ(f[64 + 16], 6);
  EXPECT_EQ(f[96], 0x0D);
  // The deletion mark comes first, then the name filled with blanks on the right, then the number
  // set to the right of its six places. Deleting record 1 changed the mark and left the data in
  // place.
  EXPECT_EQ(f.substr(97, 17), "*Ana            1");
  EXPECT_EQ(f.substr(114, 17), " Bea            2");
  EXPECT_EQ(f.back(), 0x1A);
}

TEST_F(TableTest, UniqueTagRefusesASecondKeyAndStoresNothing) {
  auto table = CreateWith({"Ana", "Bea"}, true);
  // The clash is found before anything is written: the count stays at 2. The same holds for the
  // rewrite of record 2 below, whose bytes are compared once the table is closed.
  EXPECT_EQ(Add(*table, "Ana", 9), kUnique);
  EXPECT_EQ(table->RecCount(), 2);
  ASSERT_EQ(table->Go(2), kOk);
  table->FindField("NAME")->AssignBytes("Ana");
  EXPECT_EQ(table->WriteLow(2), kUnique);
  // Rewriting a record with its own key is no clash.
  ASSERT_EQ(table->Go(1), kOk);
  table->FindField("COUNT")->AssignLong(7);
  EXPECT_EQ(table->WriteLow(1), kOk);
  // kUnique is a plain result and not an error: two refusals have happened by now and the context
  // still holds 0.
  EXPECT_EQ(context_.ErrorCode(), 0);
  // Tags are found whatever the case of the name; this one was created as T_NAME.
  table->SelectTag(table->OpenedIndex()->FindTag("t_name"));
  EXPECT_EQ(NamesInOrder(*table), (std::vector<std::string>{"Ana", "Bea"}));
  ASSERT_EQ(table->Close(), kOk);
  EXPECT_EQ(ReadFile(path_).substr(97 + 17, 17), " Bea            2");
}

// By bytes, B (0x42) comes before a (0x61), b (0x62) and 0x81, and the two equal keys b follow
// their record numbers 1 and 5. The "\x81" stands in a literal of its own, because the letters b
// and e of "ber" are hex digits and would be read into the escape.
TEST_F(TableTest, TagOrdersByUnsignedBytesThenRecordNumber) {
  // 0x81 is u-umlaut in code page 850: it sorts after every ASCII letter.
  auto table = CreateWith({"b",
                           "\x81"
                           "ber",
                           "a", "B", "b"});
  table->SelectTag(&table->OpenedIndex()->OnlyTag());
  std::vector<long> order;
  for (int rc = table->Top(); rc == kOk; rc = table->Skip(1)) order.push_back(table->RecNo());
  EXPECT_EQ(order, (std::vector<long>{4, 3, 1, 5, 2}));
  EXPECT_TRUE(table->Eof());
  // Skipping at the end stays there and says kEof again. One step back from the end lands on the
  // last key, record 2.
  EXPECT_EQ(table->Skip(1), kEof);
  EXPECT_EQ(table->Skip(-1), kOk);
  EXPECT_EQ(table->RecNo(), 2);
  ASSERT_EQ(table->Go(1), kOk);  // skipping goes on from wherever Go went
  EXPECT_EQ(table->Skip(1), kOk);
  EXPECT_EQ(table->RecNo(), 5);
}

TEST_F(TableTest, SeekFindsTheFirstKeyBeginningWithTheText) {
  auto table = CreateWith({"Maria", "Mario", "Marta", "Zoe"});
  // Creating the index does not select its tag, and without one Seek has nothing to search.
  EXPECT_EQ(table->Seek("Mar"), kErrorNoTag);
  table->SelectTag(&table->OpenedIndex()->OnlyTag());
  // kOk means that a key begins with the text, and the empty text fits the first key. kAfter stops
  // at the next greater key: "Marz" lands on Zoe, record 4. Past the last key the result is kEof
  // and the record number is the count plus one, 5. The last text has 11 characters, one more than
  // a key holds, so it matches none and comes after "Maria".
  struct Case {
    const char* text;
    int result;
    long recno;
  } cases[] = {{"Mar", kOk, 1}, {"Mario", kOk, 2},         {"Mart", kOk, 3},
               {"", kOk, 1},    {"Marz", kAfter, 4},       {"A", kAfter, 1},
               {"Zz", kEof, 5}, {"Maria     x", kAfter, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(table->Seek(c.text), c.result) << c.text;
    EXPECT_EQ(table->RecNo(), c.recno) << c.text;
  }
}

TEST_F(TableTest, IndexFileIsReusedAndRebuiltWhenTheTableChangedBehindIt) {
  // Dropping the table closes it and leaves a finished index file, as the next check shows. The
  // changes below are made to the table file alone.
  CreateWith({"Carl", "Anna", "Bert"}).reset();
  ASSERT_TRUE(std::filesystem::exists(indexPath_));
  struct Change {
    const char* what;
    std::function<void(std::string&)> apply;
    std::vector<std::string> order;
  } changes[] = {
      {"nothing", [](std::string&) {}, {"Anna", "Bert", "Carl"}},
      {"a key rewritten in place",
       [](std::string& f) { f.replace(97 + 17 + 1, 4, "Dora"); },  // Anna -> Dora
       {"Bert", "Carl", "Dora"}},
      {"a record appended with the count",
       [](std::string& f) {
         // The two inserts, 13 and 4 bytes, make up one record of 17 in front of the end mark. The
         // low byte of the header count is then raised to match.
         f.insert(f.size() - 1, " Abel       9");
         f.insert(f.size() - 1, std::string(4, ' '));
         f[4] = 4;
       },
       {"Abel", "Bert", "Carl", "Dora"}},
  };
  // The steps build on one another, as each changes the file the step before left behind. That is
  // why Dora is still there in the last order.
  for (const Change& change : changes) {
    std::string bytes = ReadFile(path_);
    change.apply(bytes);
    WriteFile(path_, bytes);
    auto table = Reopen();
    Index* index = table->OpenIndex();
    ASSERT_NE(index, nullptr) << change.what;
    table->SelectTag(index->FindTag("T_NAME"));
    EXPECT_EQ(NamesInOrder(*table), change.order) << change.what;
  }
}

TEST_F(TableTest, MissingOrDamagedIndexGivesNoIndex) {
  CreateWith({"Anna"}).reset();
  std::filesystem::remove(indexPath_);
  auto table = Reopen();
  EXPECT_EQ(table->OpenIndex(), nullptr);
  EXPECT_EQ(context_.ErrorCode(), kErrorOpen);
  // Cleared so that the same code further down must come from the second OpenIndex.
  context_.SetErrorCode(0);
  table.reset();

  // The text begins with the magic of our own index files. That is what lets CreateIndex replace
  // it below, while a file without the magic is left alone.
  WriteFile(indexPath_, "LUMOIDX1 but then nothing that checks out");
  table = Reopen();
  EXPECT_EQ(table->OpenIndex(), nullptr);
  EXPECT_EQ(context_.ErrorCode(), kErrorOpen);
  // Our own damaged file is replaced by a new index.
  ASSERT_NE(table->CreateIndex(NameTag(false)), nullptr);
  table.reset();
  table = Reopen();
  EXPECT_NE(table->OpenIndex(), nullptr);
}

TEST_F(TableTest, FileOfAnotherFormatUnderTheIndexNameIsNeverTouched) {
  const std::string foreign = "MDX-like data of another program";
  WriteFile(indexPath_, foreign);
  auto table = CreateWith({"Bert", "Anna"}, true);
  Index* index = table->OpenedIndex();
  ASSERT_NE(index, nullptr);
  // The index then lives in memory only. It still orders the records and refuses a repeated key,
  // but nothing is saved, so the next open finds no index again.
  EXPECT_FALSE(index->Stored());
  table->SelectTag(&index->OnlyTag());
  EXPECT_EQ(NamesInOrder(*table), (std::vector<std::string>{"Anna", "Bert"}));
  EXPECT_EQ(Add(*table, "Anna", 3), kUnique);
  ASSERT_EQ(table->Close(), kOk);
  EXPECT_EQ(ReadFile(indexPath_), foreign);
  table = Reopen();
  EXPECT_EQ(table->OpenIndex(), nullptr);
  EXPECT_EQ(context_.ErrorCode(), kErrorOpen);
}

// A large file under the index's name (sparse here) is told apart by its
// first bytes: neither read whole (which would cost its size in memory) nor
// written over when it is not ours.
TEST_F(TableTest, LargeFileUnderTheIndexNameIsNotReadWhole) {
  // 3 GiB. The cast comes first because the shift would overflow an int.
  constexpr off_t kSize = off_t{3} << 30;
  auto makeSparse = [&](const std::string& start) {
    WriteFile(indexPath_, start);
    // Lengthening the file this way leaves a hole that reads as zeros and takes hardly any disk
    // space.
    ASSERT_EQ(::truncate(indexPath_.c_str(), kSize), 0);
  };
  // ru_maxrss is the peak of the process in kilobytes and does not fall again. A whole read of the
  // file at any point in between would therefore still show in the difference at the end, which
  // may be at most 256 MiB.
  auto maxRssKb = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  };
  const long rssBefore = maxRssKb();

  makeSparse("not an index of ours");
  auto table = CreateWith({"Bert", "Anna"}, true);
  EXPECT_FALSE(table->OpenedIndex()->Stored());
  ASSERT_EQ(table->Close(), kOk);
  table = Reopen();
  EXPECT_EQ(table->OpenIndex(), nullptr);
  EXPECT_EQ(context_.ErrorCode(), kErrorOpen);
  EXPECT_EQ(std::filesystem::file_size(indexPath_), static_cast<std::uintmax_t>(kSize));
  table.reset();

  // Ours by its magic but far larger than an index of two records: replaced.
  makeSparse("LUMOIDX1");
  context_.SetErrorCode(0);
  table = Reopen();
  EXPECT_EQ(table->OpenIndex(), nullptr);
  ASSERT_NE(table->CreateIndex(NameTag(true)), nullptr);
  EXPECT_TRUE(table->OpenedIndex()->Stored());
  // An index of two records is small, so a size below 1000 bytes shows that the 3 GiB file was
  // replaced and not merely written at its start.
  EXPECT_LT(std::filesystem::file_size(indexPath_), 1000u);

  EXPECT_LT(maxRssKb() - rssBefore, 256 * 1024);
}

TEST_F(TableTest, UniqueIndexOverRepeatedKeysKeepsTheFirstRecordOfEach) {
  CreateWith({"Anna", "Bert", "Anna"}).reset();  // duplicates allowed here
  auto table = Reopen();
  // Takes the place of the stored index that allowed repeats. The repeated key is no error here:
  // record 3 is left out, so a unique tag can hold fewer keys than the table has records.
  ASSERT_NE(table->CreateIndex(NameTag(true)), nullptr);
  table->SelectTag(&table->OpenedIndex()->OnlyTag());
  std::vector<long> order;
  for (int rc = table->Top(); rc == kOk; rc = table->Skip(1)) order.push_back(table->RecNo());
  EXPECT_EQ(order, (std::vector<long>{1, 2}));
  EXPECT_EQ(table->RecCount(), 3);  // record 3 stays in the file
  // Renaming the left-out record to a free key puts it into the tag.
  ASSERT_EQ(table->Go(3), kOk);
  table->FindField("NAME")->AssignBytes("Cleo");
  EXPECT_EQ(table->WriteLow(3), kOk);
  EXPECT_EQ(NamesInOrder(*table), (std::vector<std::string>{"Anna", "Bert", "Cleo"}));
}

// Records 1 and 3, Dora and Bert, are marked. The pack keeps the file order of the others and
// numbers them anew: Carl moves from 2 to 1 and Anna from 4 to 2.
TEST_F(TableTest, PackRemovesMarkedRecordsAndRebuildsTheIndex) {
  auto table = CreateWith({"Dora", "Carl", "Bert", "Anna"});
  for (long r : {1L, 3L}) {
    ASSERT_EQ(table->Go(r), kOk);
    ASSERT_EQ(table->Delete(), kOk);
  }
  ASSERT_EQ(table->Go(2), kOk);
  EXPECT_FALSE(table->Deleted());
  ASSERT_EQ(table->Pack(), kOk);
  EXPECT_EQ(table->RecCount(), 2);
  // The tag is fetched after the pack, which has rebuilt the index. A tag pointer from before
  // should not be carried across.
  table->SelectTag(&table->OpenedIndex()->OnlyTag());
  EXPECT_EQ(NamesInOrder(*table), (std::vector<std::string>{"Anna", "Carl"}));
  ASSERT_EQ(table->Go(1), kOk);
  EXPECT_EQ(table->FindField("NAME")->TrimmedBytes(), "Carl");
  ASSERT_EQ(table->Close(), kOk);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the table and its index; no temporary file left
  table = Reopen();
  EXPECT_EQ(table->RecCount(), 2);
  ASSERT_NE(table->OpenIndex(), nullptr);
}

// A pack or an index write ended by a crash leaves its temporary copy; the
// next open removes it, but never the copy of a writer still at work.
TEST_F(TableTest, OpenRemovesTheTemporaryFilesOfWritesACrashEnded) {
  CreateWith({"Anna"}).reset();
  // The child plays the writer that crashed. It ends with _exit, so no destructor runs in it;
  // otherwise its copy of the fixture could clear away the folder the parent still uses.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string temp;
    const bool made =
        TemporaryFile::Create(path_, &temp) >= 0 && TemporaryFile::Create(indexPath_, &temp) >= 0;
    ::_exit(made ? 0 : 1);
  }
  int status = 0;
  // The child has to be finished and collected before the table is opened, so that its files
  // really belong to a process that is gone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string live;
  // The descriptor stays open until the end of the test and stands for a writer still at work.
  const int liveFd = TemporaryFile::Create(path_, &live);
  ASSERT_GE(liveFd, 0);
  auto entries = [this] {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      n += !entry.is_directory();
    return n;
  };
  // The table, its index, the two copies of the child and the live one make five. Opening removes
  // the two of the child.
  EXPECT_EQ(entries(), 5u);
  auto table = Reopen();
  EXPECT_EQ(table->RecCount(), 1);
  EXPECT_EQ(entries(), 3u);  // the table, its index and the live writer's file
  EXPECT_TRUE(std::filesystem::exists(live));
  ::close(liveFd);
}

TEST_F(TableTest, AppendedRecordSurvivesACrashOfTheProgram) {
  CreateWith({"Anna"}).reset();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the table with a context of its own and leaves without closing it. What the
    // parent finds afterwards is what Append and WriteLow had already handed to the file.
    Context context;
    auto table = Table::Open(context, path_);
    if (!table || !table->OpenIndex() || Add(*table, "Bert", 2) != kOk) ::_exit(1);
    // WriteLow(1) puts the current record buffer over record 1 without a Go(1) first. Anna is
    // replaced by Cleo, and Bert stays as record 2.
    table->FindField("NAME")->AssignBytes("Cleo");
    if (table->WriteLow(1) != kOk) ::_exit(1);
    ::_exit(0);  // no close, no index saved
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto table = Reopen();
  EXPECT_EQ(table->RecCount(), 2);
  Index* index = table->OpenIndex();  // stale: built again
  ASSERT_NE(index, nullptr);
  table->SelectTag(&index->OnlyTag());
  EXPECT_EQ(NamesInOrder(*table), (std::vector<std::string>{"Bert", "Cleo"}));
}

// Another program sees the count of every append at once: it reaches the
// file through the mapped header, not when the table is closed.
TEST_F(TableTest, AppendedCountIsInTheFileBeforeTheTableCloses) {
  // The table stays open while the file is read below, so the new count, the record at 97 + 17 and
  // the end mark behind it must all have been written by Append itself.
  auto table = CreateWith({"Anna"});
  EXPECT_EQ(Add(*table, "Bert", 2), kOk);
  const std::string bytes = ReadFile(path_);
  EXPECT_EQ(std::memcmp(bytes.data() + 4, "\x02\0\0\0", 4), 0);
  EXPECT_EQ(bytes.substr(97 + 17, 17), " Bert           2");
  EXPECT_EQ(bytes.back(), 0x1A);
}

TEST_F(TableTest, RecordWrittenWithoutItsCountIsNotCounted) {
  // What a crash between writing a record and its count leaves behind.
  CreateWith({"Anna"}).reset();
  std::string bytes = ReadFile(path_);
  // Goes in front of the end mark, while the header still counts one record. The bytes are there,
  // but the count decides.
  bytes.insert(bytes.size() - 1, " Bert           2");
  WriteFile(path_, bytes);
  auto table = Reopen();
  EXPECT_EQ(table->RecCount(), 1);
  // The append takes the place of the uncounted record: Cleo becomes record 2 and overwrites Bert.
  EXPECT_EQ(Add(*table, "Cleo", 3), kOk);
  ASSERT_EQ(table->Go(2), kOk);
  EXPECT_EQ(table->FindField("NAME")->TrimmedBytes(), "Cleo");
}

// Returns a copy with one byte changed and the length kept. The offset must lie within the string;
// beyond its end, replace throws.
std::string With(const std::string& bytes, std::size_t at, char value) {
  std::string f = bytes;
  f.replace(at, 1, 1, value);
  return f;
}

// One way to spoil a table: make receives the bytes of a good file and returns the damaged ones.
struct BadFile {
  const char* what;
  std::function<std::string(std::string)> make;
};

TEST_F(TableTest, FileThatIsNotATableFailsToOpenAndIsLeftUntouched) {
  CreateWith({"Anna", "Bert"}).reset();
  const std::string good = ReadFile(path_);
  // Offsets into the good file: byte 0 is the version, 32 + 16 the width of NAME and 96 the
  // terminator. Byte 10 set to 5 makes a record shorter than the 17 bytes its fields need. Byte 9
  // is the high byte of the header length: 0x7F turns 97 into 0x7F61 = 32609, far past the end of
  // the file.
  const BadFile cases[] = {
      {"text", [](std::string) { return std::string("Name;Telefon\nAnna;123\n"); }},
      {"header cut", [](std::string f) { return f.substr(0, 60); }},
      {"FoxPro version", [](std::string f) { return With(f, 0, 0x30); }},
      {"no terminator", [](std::string f) { return With(f, 96, 'X'); }},
      {"zero-width field", [](std::string f) { return With(f, 32 + 16, 0); }},
      {"field name without end",
       [](std::string f) {
         f.replace(32, 11, "ABCDEFGHIJK");
         return f;
       }},
      {"fields longer than the record", [](std::string f) { return With(f, 10, 5); }},
      {"header length past the end", [](std::string f) { return With(f, 9, 0x7F); }},
      {"binary garbage",
       [](std::string f) {
         for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<char>(i * 37 + 11);
         return f;
       }},
  };
  for (const BadFile& c : cases) {
    const std::string bytes = c.make(good);
    WriteFile(path_, bytes);
    context_.SetErrorCode(0);
    EXPECT_EQ(Table::Open(context_, path_), nullptr) << c.what;
    EXPECT_EQ(context_.ErrorCode(), kErrorFormat) << c.what;
    EXPECT_EQ(ReadFile(path_), bytes) << c.what;
  }
  context_.SetErrorCode(0);
  // A missing file gives kErrorOpen. Something that exists but holds no table, even a directory,
  // gives kErrorFormat.
  EXPECT_EQ(Table::Open(context_, dir_ / "none.dbf"), nullptr);
  EXPECT_EQ(context_.ErrorCode(), kErrorOpen);
  context_.SetErrorCode(0);
  EXPECT_EQ(Table::Open(context_, dir_.Path()), nullptr);  // a directory
  EXPECT_EQ(context_.ErrorCode(), kErrorFormat);
  EXPECT_EQ(Table::Create(context_, path_, Schema()), nullptr);  // never replaces a file
  EXPECT_EQ(context_.ErrorCode(), kErrorCreate);
}

// The name appears by a rename of the complete new table, never as an empty
// file that a crash could leave behind.
TEST_F(TableTest, CreatedTableTakesItsNameOnlyWhenComplete) {
  // The watch must be in place before the table is created. Reading does not block, so the loop
  // below ends with -1 as soon as no event is left.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.Path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  CreateWith({"Anna"}).reset();
  std::vector<std::pair<std::uint32_t, std::string>> events;
  // The kernel writes whole inotify_event structures into the buffer, and the cast below needs it
  // aligned for them.
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->len > 0) events.emplace_back(event->mask, event->name);
      // Events differ in length: the name follows the fixed part and takes event->len bytes, so
      // the step has to add both.
      p += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  for (const auto& [mask, name] : events) {
    // A file created directly under its final name would report IN_CREATE. Temporary names may do
    // so and are not checked.
    if (name == "t.dbf" || name == "t.lumoidx") EXPECT_TRUE(mask & IN_MOVED_TO) << name;
  }
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const auto& e) { return e.second == "t.dbf"; }),
            1);
  EXPECT_EQ(Reopen()->RecCount(), 1);
}

// A 0-byte table (what a crash in a creation by an older version left) holds
// nothing to lose: it counts as missing and is created anew, unless its user
// made it read-only.
TEST_F(TableTest, ZeroByteTableIsCreatedAnew) {
  IndexedTableSchema schema{Schema(), NameTag(false), "NAME"};
  WriteFile(path_, "");
  EXPECT_EQ(Table::Open(context_, path_), nullptr);
  EXPECT_EQ(context_.ErrorCode(), kErrorOpen);
  context_.SetErrorCode(0);
  // Table::Open alone reports the empty file as missing. OpenIndexedTable goes on from there and
  // creates the table and its index from the schema.
  auto table = OpenIndexedTable(context_, path_, schema);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Add(*table, "Anna", 1), kOk);
  table.reset();
  EXPECT_EQ(Reopen()->RecCount(), 1);

  const std::string other = dir_ / "protected.dbf";
  WriteFile(other, "");
  ::chmod(other.c_str(), 0444);
  // Write protection turns the replacement into a refusal, for both ways of creating a table. The
  // size checked at the end shows that the file is still the empty one.
  EXPECT_EQ(OpenIndexedTable(context_, other, schema), nullptr);
  EXPECT_EQ(Table::Create(context_, other, Schema()), nullptr);
  EXPECT_EQ(context_.ErrorCode(), kErrorCreate);
  struct stat st {};
  ASSERT_EQ(::stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(TableTest, RecordCountIsTheSmallerOfHeaderAndFile) {
  CreateWith({"Anna", "Bert", "Cleo"}).reset();
  const std::string good = ReadFile(path_);
  // The first case keeps two whole records and 5 bytes of the third, which does not count. A
  // missing end mark costs no record. A header count of 9 or 0xFFFFFFFF gives way to the 3 records
  // in the file, and the latter must not turn negative on the way. A header count of 1 hides the
  // two records behind it.
  struct Case {
    const char* what;
    std::string bytes;
    long count;
  } cases[] = {
      {"last record cut", good.substr(0, 97 + 2 * 17 + 5), 2},
      {"end mark missing", good.substr(0, good.size() - 1), 3},
      {"header counts more", std::string(good).replace(4, 1, "\x09"), 3},
      {"header counts less", std::string(good).replace(4, 1, "\x01"), 1},
      {"header counts 4 billion", std::string(good).replace(4, 4, "\xFF\xFF\xFF\xFF"), 3},
  };
  for (const Case& c : cases) {
    WriteFile(path_, c.bytes);
    auto table = Reopen();
    ASSERT_NE(table, nullptr) << c.what;
    EXPECT_EQ(table->RecCount(), c.count) << c.what;
    EXPECT_EQ(table->Go(c.count + 1), kErrorRecord) << c.what;
    ASSERT_EQ(table->Go(c.count), kOk) << c.what;
    // Cleared after the Go past the end that was meant to fail, so its code does not stay behind.
    context_.SetErrorCode(0);
    Index* index = table->OpenIndex();  // stale: rebuilt over the records there are
    ASSERT_NE(index, nullptr) << c.what;
    // The stored index covered three records. Rebuilt, it must hold exactly the records that are
    // counted now, or a walk would lead to one that Go refuses.
    EXPECT_EQ(static_cast<long>(index->OnlyTag().Keys().Size()), c.count) << c.what;
  }
}

TEST_F(TableTest, ReadOnlyTableReadsButRefusesEveryWrite) {
  CreateWith({"Anna"}).reset();
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  const std::string before = ReadFile(path_);
  auto table = Reopen();
  ASSERT_NE(table, nullptr);
  // A file without write permission still opens. The refusal comes with each write, and Close
  // leaves the bytes as they were.
  EXPECT_TRUE(table->ReadOnly());
  ASSERT_EQ(table->Go(1), kOk);
  EXPECT_EQ(table->FindField("NAME")->TrimmedBytes(), "Anna");
  EXPECT_EQ(table->WriteLow(1), kErrorReadOnly);
  EXPECT_EQ(table->Delete(), kErrorReadOnly);
  // The fields can still be filled in the buffer; Append is the step that refuses.
  EXPECT_EQ(Add(*table, "Bert", 2), kErrorReadOnly);
  EXPECT_EQ(table->Pack(), kErrorReadOnly);
  EXPECT_EQ(context_.ErrorCode(), kErrorReadOnly);
  EXPECT_NE(table->OpenIndex(), nullptr);
  EXPECT_EQ(table->Close(), kOk);
  EXPECT_EQ(ReadFile(path_), before);
}

TEST_F(TableTest, ExclusiveAccessConflictsWithAnyOtherUser) {
  CreateWith({"Anna"}).reset();
  auto shared = Reopen();
  // The mode applies to tables opened from now on; the shared one opened before keeps its access.
  // The conflict arises although both belong to the same process and context, and it ends when the
  // shared table is dropped.
  context_.SetAccessMode(Context::kAccessExclusive);
  EXPECT_EQ(Table::Open(context_, path_), nullptr);
  EXPECT_EQ(context_.ErrorCode(), kErrorAccess);
  shared.reset();
  EXPECT_NE(Table::Open(context_, path_), nullptr);
}

TEST_F(TableTest, AnotherToolsTableWithExtraHeaderBytesOpensAndPacks) {
  // Header with the terminator followed by padding, as some writers leave it,
  // and a record longer than its fields.
  std::string f(32, '\0');
  f[0] = 0x03;
  f[1] = 99;
  f[2] = 12;
  f[3] = 31;
  f[4] = 2;
  // The header takes 68 bytes and each record 7. Both lengths must be taken from the header,
  // because the one field alone would give 65 and 5.
  f[8] = 32 + 32 + 1 + 3;  // header length with 3 padding bytes
  f[10] = 1 + 4 + 2;       // record length with 2 bytes no field describes
  std::string d(32, '\0');
  d.replace(0, 2, "ID");
  d[11] = 'C';
  d[16] = 4;
  f += d;
  // The terminator stands in a literal of its own, because a, b and c are hex digits and would be
  // read into the escape.
  f += "\x0D"
       "abc";
  f += "*ab  xx";
  f += " cd  yy";
  WriteFile(path_, f);  // no end mark
  auto table = Reopen();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RecCount(), 2);
  ASSERT_EQ(table->Go(2), kOk);
  // Field names, too, are found whatever their case: the file says ID.
  EXPECT_EQ(table->FindField("id")->TrimmedBytes(), "cd");
  ASSERT_EQ(table->Pack(), kOk);
  ASSERT_EQ(table->Close(), kOk);
  const std::string packed = ReadFile(path_);
  // The pack drops the first record, which is marked, and keeps what it does not understand: the
  // padding behind the terminator and the two bytes at the end of the record. It also adds the end
  // mark that the other tool left out.
  EXPECT_EQ(packed.substr(64, 4),
            "\x0D"
            "abc");
  EXPECT_EQ(packed.substr(68), std::string(" cd  yy") + "\x1A");
}

// Another program's table that says it has a production .mdx index (byte 28
// and the fields' tag flags): reading leaves it as it is; the first write
// (an append, a rewrite, a pack) clears the marks, because that index is not
// updated. Without its index file the table opens with the index built anew.
TEST_F(TableTest, AProductionIndexMarkIsClearedWhenTheTableIsWritten) {
  // Sets byte 28 of the header and byte 31 of both field descriptions, then removes our index
  // file, so that the next open has to build it anew.
  auto markIndex = [&] {
    std::string f = ReadFile(path_);
    f[28] = 1;
    f[32 + 31] = 1;
    f[64 + 31] = 1;
    WriteFile(path_, f);
    std::filesystem::remove(indexPath_);
  };
  auto marks = [&] {
    const std::string f = ReadFile(path_);
    return std::vector<int>{f[28], f[32 + 31], f[64 + 31]};
  };
  const std::vector<int> marked{1, 1, 1}, cleared{0, 0, 0};
  ASSERT_EQ(CreateWith({"Ana", "Bea"})->Close(), kOk);
  IndexedTableSchema schema;
  schema.fields = Schema();
  schema.tag = NameTag(false);
  schema.requiredField = "NAME";

  struct Case {
    const char* name;
    std::function<int(Table&)> use;
    bool writes;
  };
  // The cases share one table, each going on from what the last one left. The kOk + 1 in the
  // rewrite stands for any failure, so a Go that fails cannot pass as success.
  const Case cases[] = {
      {"read", [](Table& t) { return t.Go(2); }, false},
      {"append", [](Table& t) { return Add(t, "Cris", 3); }, true},
      {"rewrite", [](Table& t) { return t.Go(1) == kOk ? t.Delete() : kOk + 1; }, true},
      {"pack", [](Table& t) { return t.Pack(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    markIndex();
    auto table = OpenIndexedTable(context_, path_, schema);
    ASSERT_NE(table, nullptr) << "an absent index is built anew";
    // Building the missing index reads the table and writes the index file, but the table's own
    // marks must still be set at this point.
    EXPECT_EQ(marks(), marked) << "opening writes nothing";
    EXPECT_EQ(c.use(*table), kOk);
    ASSERT_EQ(table->Close(), kOk);
    EXPECT_EQ(marks(), c.writes ? cleared : marked);
  }
}

// A table of several read windows: reads ahead in record order, single
// records in tag order and backwards, and every write seen through the window.
TEST_F(TableTest, TableLargerThanTheReadWindowIsReadWrittenAndPackedThroughTheFile) {
  std::vector<FieldInfo> fields;
  for (int i = 0; i < 15; ++i) fields.push_back({"F" + std::to_string(i), 'C', 250, 0, 0});
  const std::size_t recordLength = 1 + 15 * 250;
  // Enough records of 3751 bytes for five read windows and 7 more, so the last window is only
  // partly filled.
  const std::uint32_t count =
      static_cast<std::uint32_t>(5 * (xbase::DbfFile::kReadWindowBytes / recordLength) + 7);
  {
    auto table = Table::Create(context_, path_, fields);
    ASSERT_NE(table, nullptr);
  }
  std::string bytes = ReadFile(path_);
  bytes.pop_back();  // the end mark
  // The count is stored low byte first. The fourth byte is fixed at 0, so this holds for counts
  // below 2^24.
  bytes.replace(4, 4,
                std::string{static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                            static_cast<char>(count >> 16), 0});
  std::string record(recordLength, ' ');
  bytes.reserve(bytes.size() + count * recordLength + 1);
  for (std::uint32_t r = 1; r <= count; ++r) {
    // Keys fall as record numbers rise, so tag order is the reverse of file order. The zeros in
    // front give all keys ten digits, which makes their byte order the same as their numeric
    // order. Records with an even number are marked as deleted.
    const std::string key = std::to_string(count - r);  // descending keys
    record.replace(1, 10, std::string(10 - key.size(), '0') + key);
    record[0] = r % 2 ? ' ' : '*';
    bytes += record;
  }
  bytes += '\x1A';
  WriteFile(path_, bytes);
  bytes.clear();
  bytes.shrink_to_fit();

  auto table = Reopen();
  ASSERT_EQ(table->RecCount(), count);
  auto keyOf = [&](long recno) {
    const std::string key = std::to_string(count - recno);
    return std::string(10 - key.size(), '0') + key;
  };
  for (long r = 1; r <= table->RecCount(); ++r) {
    ASSERT_EQ(table->Go(r), kOk);
    ASSERT_EQ(table->FindField("F0")->TrimmedBytes(), keyOf(r)) << r;
  }
  // Steps of 3 switch between odd and even record numbers, so both marked and unmarked records are
  // met on the way back.
  for (long r = table->RecCount(); r >= 1; r -= 3) {
    ASSERT_EQ(table->Go(r), kOk);
    ASSERT_EQ(table->FindField("F0")->TrimmedBytes(), keyOf(r)) << r;
    ASSERT_EQ(table->Deleted(), r % 2 == 0) << r;
  }
  // Changes of records the window holds read back changed.
  ASSERT_EQ(table->Go(40), kOk);
  ASSERT_EQ(table->Go(41), kOk);
  ASSERT_EQ(table->Recall(), kOk);
  table->FindField("F2")->AssignBytes("seen");
  // Writes the buffer of record 41 over record 42. Record 42 thereby loses its deletion mark and
  // takes over the key of 41, which is marked as deleted further down.
  ASSERT_EQ(table->WriteLow(42), kOk);
  ASSERT_EQ(table->Go(40), kOk);
  ASSERT_EQ(table->Go(41), kOk);
  EXPECT_FALSE(table->Deleted());
  ASSERT_EQ(table->Go(42), kOk);
  EXPECT_EQ(table->FindField("F2")->TrimmedBytes(), "seen");
  ASSERT_EQ(table->Go(41), kOk);
  ASSERT_EQ(table->Delete(), kOk);
  TagInfo tag{"T_F0", "F0", "", true};
  // Records 41 and 42 now share a key, so the unique tag takes 41 and leaves 42 out. The smallest
  // key, ten zeros, belongs to the last record, which is where Top must land and why the append of
  // that key is refused.
  ASSERT_NE(table->CreateIndex(tag), nullptr);
  table->SelectTag(&table->OpenedIndex()->OnlyTag());
  ASSERT_EQ(table->Top(), kOk);
  EXPECT_EQ(table->RecNo(), static_cast<long>(count));
  table->AppendStart();
  table->FindField("F0")->AssignBytes("0000000000");
  EXPECT_EQ(table->Append(), kUnique);
  table->FindField("F0")->AssignBytes("zzz");
  EXPECT_EQ(table->Append(), kOk);
  ASSERT_EQ(table->Go(3), kOk);
  table->FindField("F1")->AssignBytes("changed");
  EXPECT_EQ(table->WriteLow(3), kOk);
  ASSERT_EQ(table->Pack(), kOk);
  // (count + 1) / 2 records with odd numbers were unmarked at first. 41 was deleted, 42 came back
  // and one was appended, which makes one more in all.
  EXPECT_EQ(table->RecCount(), static_cast<long>((count + 1) / 2 + 1));
  // Records 1 and 3 are the first two that stay, so the changed record 3 is now number 2.
  ASSERT_EQ(table->Go(2), kOk);
  EXPECT_EQ(table->FindField("F1")->TrimmedBytes(), "changed");
  ASSERT_EQ(table->Close(), kOk);
  table = Reopen();
  ASSERT_NE(table->OpenIndex(), nullptr);
  table->SelectTag(&table->OpenedIndex()->OnlyTag());
  ASSERT_EQ(table->Seek("zzz"), kOk);
  // The appended record was the last in the file, and the pack keeps the order, so its number is
  // the new count.
  EXPECT_EQ(table->RecNo(), table->RecCount());
}

TEST(FieldTest, TextAndNumbersInTheFieldWidth) {
  // One byte for the deletion mark, then 5 for the text and 6 for the number. The '#' filling
  // shows whether a field writes outside its own bytes. The third field shares the six bytes of
  // the second but has two decimals.
  std::vector<std::uint8_t> record(1 + 5 + 6, '#');
  Field text(&record, {"T", 'C', 5, 0, 1});
  Field number(&record, {"N", 'N', 6, 0, 6});
  Field money(&record, {"M", 'N', 6, 2, 6});
  text.AssignBytes("abcdefgh");
  EXPECT_EQ(text.Bytes(), "abcde");
  text.AssignBytes("ab");
  EXPECT_EQ(text.Bytes(), "ab   ");
  EXPECT_EQ(text.TrimmedBytes(), "ab");
  // Sign and digits fill the six places exactly. The next number has seven digits, so it is
  // refused and the old bytes stay.
  EXPECT_TRUE(number.AssignLong(-12345));
  EXPECT_EQ(number.Bytes(), "-12345");
  EXPECT_FALSE(number.AssignLong(1234567));
  EXPECT_EQ(number.Bytes(), "-12345");  // unchanged
  EXPECT_EQ(record[0], '#');
  // Under a locale with a decimal comma the file still gets a point.
  const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_TRUE(money.AssignLong(42));
  EXPECT_EQ(money.Bytes(), " 42.00");
  std::setlocale(LC_ALL, old ? "C" : "C");
  // Long skips blanks in front, takes a sign and reads digits up to the first other character:
  // "12.50 " gives 12 and "9x" gives 9. Without a digit at the start the value is 0, as for
  // blanks, letters or asterisks.
  struct Case {
    const char* bytes;
    long value;
  } cases[] = {{"    42", 42}, {"-7    ", -7}, {"+3", 3},    {"12.50 ", 12},
               {"      ", 0},  {"abc   ", 0},  {"*****", 0}, {"9x", 9}};
  for (const Case& c : cases) {
    number.AssignBytes(c.bytes);
    EXPECT_EQ(number.Long(), c.value) << c.bytes;
  }
}

}  // namespace
}  // namespace lumo::db
