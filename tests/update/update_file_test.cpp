/*
 * Exercises the update file reader from its header down to single stored records. A file starts
 * with a type line and a version line, each introduced by a semicolon; Intel HEX records follow,
 * divided into blocks by ";block". Tests write such files to a temporary folder, open them and
 * either load the blocks at once or step through them with ReadHeader and ReadBlock, which share
 * one file position. Loaded blocks are then walked with NextRecord. Beyond hand-made input, files
 * from srec_cat, random bytes and a very large sparse file test the same path.
 */
#include "update/update_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/update/update_test_files.h"

namespace lumo {
namespace {

using test::Header;
using Bytes = std::vector<std::uint8_t>;

// :0300300002337A1E holds three data bytes and is stored as 03 00 30 00 02 33 7A.
constexpr char kRecord[] = ":0300300002337A1E\r\n";
// The leading colon and the checksum 1E are not stored. What remains is the count, two address
// bytes, the type and the data, so a record takes 4 + count bytes, here 4 + 3 = 7.
const Bytes kStoredRecord = {0x03, 0x00, 0x30, 0x00, 0x02, 0x33, 0x7A};
// Has no data and is stored like other records, as the four bytes 00 00 00 01.
constexpr char kEndRecord[] = ":00000001FF\r\n";

class UpdateFileTest : public test::UpdateFileFolder {
 protected:
  // Opens a file made of the given bytes and loads its blocks; loaded tells the result.
  std::unique_ptr<CUpdateFile> Load(const std::string& bytes, bool& loaded) {
    // The object is returned even when loading fails, so that a test can still ask for LoadResult
    // and the block count.
    auto file = std::make_unique<CUpdateFile>(Write("f.dat", bytes));
    loaded = file->Open() && file->LoadBlocks();
    return file;
  }
  // The same where the load must succeed.
  std::unique_ptr<CUpdateFile> LoadOk(const std::string& bytes) {
    bool loaded = false;
    auto file = Load(bytes, loaded);
    // EXPECT and not ASSERT, because the function returns a value. A test therefore goes on after
    // a failed load, with a file that has no blocks.
    EXPECT_TRUE(loaded) << "result " << file->LoadResult();
    return file;
  }
};

// For a header that is not found, the expected type and version are empty strings.
struct HeaderCase {
  const char* name;
  std::string bytes;
  bool found;
  std::string type;
  std::string version;
};

TEST_F(UpdateFileTest, ReadsHeaders) {
  // Text before a semicolon is skipped. The version is cut into pairs of digits, and a single
  // digit left over is dropped: "01033" gives "01.03.". No more than ten pairs count, so 26 digits
  // give ten and not thirteen. The version line may end with the file, but the type line needs a
  // line end. The byte E9 in a type comes back as the UTF-8 pair C3 A9.
  const HeaderCase cases[] = {
      {"usual", Header("KBQ-V2", "010336"), true, "KBQ-V2", "01.03.36."},
      {"odd version", Header("KBQ-USB", "01033"), true, "KBQ-USB", "01.03."},
      {"short version", Header("KBQ-V2", "0104"), true, "KBQ-V2", "01.04."},
      {"empty version", Header("KBQ-V2", ""), true, "KBQ-V2", ""},
      {"text before and between", "junk;T\r\nskipped text\r\n;1234\r\n", true, "T", "12.34."},
      {"type cut to 30", Header(std::string(35, 'T'), "01"), true, std::string(30, 'T'), "01."},
      {"ten pairs at most", Header("T", std::string(26, '7')), true, "T",
       [] {
         std::string v;
         for (int i = 0; i < 10; ++i) v += "77.";
         return v;
       }()},
      {"LF line ends", ";KBQ-V2\n;010336\n:00", true, "KBQ-V2", "01.03.36."},
      {"version at end of file", ";T\r;0102", true, "T", "01.02."},
      {"8-bit type", ";Typ\xE9\r\n;01\r\n", true, "Typ\xC3\xA9", "01."},
      {"empty file", "", false, "", ""},
      {"no semicolon", "KBQ-V2\r\n010336\r\n", false, "", ""},
      {"type line without end", ";KBQ-V2", false, "", ""},
      {"no version line", ";KBQ-V2\r\n:0300300002337A1E\r\n", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CUpdateFile file(Write("h.dat", c.bytes));
    ASSERT_TRUE(file.Open());
    // Filled beforehand to show that ReadHeader replaces both strings even when it fails, so no
    // values from an earlier file remain.
    std::string type = "old";
    std::string version = "old";
    EXPECT_EQ(file.ReadHeader(type, version, true), c.found);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(version, c.version);
  }
}

// The third argument of ReadHeader decides where reading goes on: true puts the position back,
// false leaves it behind the version line.
TEST_F(UpdateFileTest, HeaderKeepsOrLeavesThePosition) {
  CUpdateFile file(Write("p.dat", Header("KBQ-V2", "010336") + kRecord + ";block"));
  ASSERT_TRUE(file.Open());
  std::string type, version;
  Bytes block;
  // Kept: the body is read from the start of the file, where ";KBQ-V" is no marker.
  ASSERT_TRUE(file.ReadHeader(type, version, true));
  EXPECT_EQ(file.ReadBlock(block), CUpdateFile::kBadMarker);
  // Left behind the version line: the first block follows.
  ASSERT_TRUE(file.Open());
  // Open was called again just before, which puts the position back at the start after the failed
  // ReadBlock.
  ASSERT_TRUE(file.ReadHeader(type, version, false));
  EXPECT_EQ(file.ReadBlock(block), 7);
  EXPECT_EQ(block, kStoredRecord);
}

TEST_F(UpdateFileTest, VersionLineEndingInCrKeepsTheFirstRecord) {
  // With bare CR line ends the byte after the version's CR is the first record's ':'.
  auto file = LoadOk(";KBQ-V2\r;0103\r:0300300002337A1E;block");
  ASSERT_EQ(file->BlockCount(), 1);
  EXPECT_EQ(file->BlockLength(0), 7u);
}

TEST_F(UpdateFileTest, StoresRecordsAndWalksThem) {
  // Covers lowercase digits, a record with 16 data bytes and an end record. Their stored sizes are
  // 4 + 3, 4 + 3, 4 + 16 and 4 + 0, which add up to 38.
  const std::string body = std::string(kRecord) + ":0300300002337a1e\r\n" +  // lowercase too
                           ":10010000214601360121470136007EFE09D2190140\r\n" + kEndRecord;
  auto loaded = LoadOk(Header("KBQ-V2", "010336") + body + ";block\r\n");
  const CUpdateFile& file = *loaded;
  ASSERT_EQ(file.BlockCount(), 1);
  EXPECT_EQ(file.BlockLength(0), 7u + 7u + 20u + 4u);
  EXPECT_EQ(file.TotalLength(), 38u);
  // The caller holds the position. It starts at 0, and NextRecord moves it past the record it
  // returns, so it must be passed on unchanged from call to call.
  std::size_t position = 0;
  Bytes record;
  EXPECT_EQ(file.NextRecord(0, position, record), 7);
  EXPECT_EQ(record, kStoredRecord);
  EXPECT_EQ(file.NextRecord(0, position, record), 7);
  EXPECT_EQ(record, kStoredRecord);
  EXPECT_EQ(file.NextRecord(0, position, record), 20);
  EXPECT_EQ(record, (Bytes{0x10, 0x01, 0x00, 0x00, 0x21, 0x46, 0x01, 0x36, 0x01, 0x21,
                           0x47, 0x01, 0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01}));
  EXPECT_EQ(file.NextRecord(0, position, record), 4);
  EXPECT_EQ(record, (Bytes{0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(position, 38u);
  // At the end of a block NextRecord gives -1 and not 0. A block index outside the list gives -1
  // too, whether too high or negative.
  EXPECT_EQ(file.NextRecord(0, position, record), -1);
  EXPECT_EQ(file.NextRecord(1, position, record), -1);
  position = 0;
  EXPECT_EQ(file.NextRecord(-1, position, record), -1);
}

// The lengths are those of the blocks left after loading. A failed load expects an empty list even
// where an earlier block was good.
struct BodyCase {
  const char* name;
  std::string body;
  int result;  // 0: loads
  std::vector<std::size_t> blockLengths;
};

TEST_F(UpdateFileTest, BlockStructureAndErrors) {
  const std::string r = kRecord;
  // The right checksum is 1E, so this record has valid digits and fails on the sum alone.
  const std::string bad = ":0300300002337A1F";  // last digit changed
  // At least one marker is required, but the last block may end with the file. An empty block ends
  // the list, and what follows is not read: the record with the wrong checksum behind it does no
  // harm. Text outside records is skipped as long as it holds no colon or semicolon, because these
  // start a record or a marker. A file ending inside a marker and one ending inside a record give
  // different results.
  const BodyCase cases[] = {
      {"records, marker, records, end", r + ";block\r\n" + r + r, 0, {7, 14}},
      {"same with final marker", r + ";block\r\n" + r + r + ";block\r\n", 0, {7, 14}},
      {"marker right after the header", ";block\r\n" + r + ";block", 0, {}},
      {"empty block ends the list", r + ";block;block" + r + ";block" + bad, 0, {7}},
      {"text between records", "text " + r + "more text\t" + r + ";block", 0, {14}},
      {"no marker", r + r, CUpdateFile::kUnexpectedEnd, {}},
      {"empty body", "", CUpdateFile::kUnexpectedEnd, {}},
      {"end within the marker", r + ";blo", CUpdateFile::kUnexpectedEnd, {}},
      {"comment line", "; comment\r\n" + r + ";block", CUpdateFile::kBadMarker, {}},
      {"marker in upper case", r + ";BLOCK", CUpdateFile::kBadMarker, {}},
      {"checksum wrong", r + ";block" + bad + ";block", CUpdateFile::kBadChecksum, {}},
      {"non-hex digit", ":03003G0002337A1E;block", CUpdateFile::kBadHexDigit, {}},
      {"space in a record", ":03 00300002337A1E;block", CUpdateFile::kBadHexDigit, {}},
      {"end within a record", r + ";block:030030", CUpdateFile::kBadHexDigit, {}},
      {"colon alone at the end", r + ";block" + r + ":", CUpdateFile::kBadHexDigit, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool loaded = false;
    auto loadedFile = Load(Header("KBQ-V2", "010336") + c.body, loaded);
    const CUpdateFile& file = *loadedFile;
    // A failed load keeps nothing. In the "checksum wrong" case the first block is valid, yet the
    // count is 0, so a caller cannot be left with part of an update.
    EXPECT_EQ(loaded, c.result == 0);
    EXPECT_EQ(file.LoadResult(), c.result);
    ASSERT_EQ(file.BlockCount(), static_cast<int>(c.blockLengths.size()));
    std::size_t total = 0;
    for (std::size_t i = 0; i < c.blockLengths.size(); ++i) {
      EXPECT_EQ(file.BlockLength(static_cast<int>(i)), c.blockLengths[i]);
      total += c.blockLengths[i];
    }
    EXPECT_EQ(file.TotalLength(), total);
  }
}

TEST_F(UpdateFileTest, ReadBlockReportsEndOnceAfterTheFinalBlock) {
  // The second block has no marker behind it and ends with the file.
  CUpdateFile file(Write("e.dat", Header("T", "01") + kRecord + ";block" + kRecord));
  ASSERT_TRUE(file.Open());
  std::string type, version;
  ASSERT_TRUE(file.ReadHeader(type, version, false));
  Bytes block;
  EXPECT_EQ(file.ReadBlock(block), 7);
  EXPECT_EQ(file.ReadBlock(block), 7);
  // Zero means that no block is left, and asking again gives the same answer, so a loop may stop
  // at the first value that is not positive.
  EXPECT_EQ(file.ReadBlock(block), 0);
  EXPECT_EQ(file.ReadBlock(block), 0);
}

TEST_F(UpdateFileTest, FailuresOutsideTheBody) {
  // The object can be created for a path that does not exist; the failure first shows in Open. The
  // calls after it must still give defined results without an open file.
  CUpdateFile file(PathOf("missing.dat"));
  EXPECT_FALSE(file.Open());
  EXPECT_FALSE(file.LoadBlocks());
  EXPECT_EQ(file.LoadResult(), CUpdateFile::kNoHeader);
  Bytes block;
  EXPECT_EQ(file.ReadBlock(block), CUpdateFile::kReadFailed);  // nothing to read from
  // Without a readable header the file compares as older, so it is not taken for an update.
  EXPECT_EQ(file.CompareVersion("01.03.36"), -1);
  // Folders and pipes do not open.
  EXPECT_FALSE(CUpdateFile(dir_.Path()).Open());
  const std::string fifo = PathOf("fifo.dat");
  // Opening a pipe to read normally waits for a writer, and there is none here. That Open returns
  // at all is therefore part of the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(CUpdateFile(fifo).Open());
  // A file without header.
  bool loaded = true;
  // The colon comes first and the only semicolon belongs to the marker, so the type and version
  // lines are missing.
  auto headless = Load(std::string(kRecord) + ";block", loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(headless->LoadResult(), CUpdateFile::kNoHeader);
  // Close frees the blocks and the file.
  auto file2 = LoadOk(Header("T", "01") + kRecord + ";block");
  EXPECT_EQ(file2->BlockCount(), 1);
  file2->Close();
  EXPECT_EQ(file2->BlockCount(), 0);
  EXPECT_EQ(file2->TotalLength(), 0u);
  EXPECT_FALSE(file2->IsOpen());
}

// A marker follows each record, the last one included. The marker at the end of the file starts no
// further block, so 49 records give exactly 49 blocks.
TEST_F(UpdateFileTest, AtMostFortyNineBlocks) {
  auto blocks = [](int n) {
    std::string body;
    for (int i = 0; i < n; ++i) body += std::string(kRecord) + ";block\r\n";
    return body;
  };
  auto file = LoadOk(Header("T", "01") + blocks(49));
  EXPECT_EQ(file->BlockCount(), 49);
  EXPECT_EQ(file->TotalLength(), 49u * 7u);
  bool loaded = true;
  // One block too many fails the whole load; the first 49 are not kept.
  file = Load(Header("T", "01") + blocks(50), loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(file->LoadResult(), CUpdateFile::kTooManyBlocks);
  EXPECT_EQ(file->BlockCount(), 0);
}

TEST_F(UpdateFileTest, TypeAndVersion) {
  struct Case {
    const char* fileVersion;
    const char* deviceVersion;
    int expected;
  };
  // CompareVersion gives 1 when the file is newer, 0 when equal and -1 when older. Missing fields
  // count as zero: "0104" becomes 10400 and beats 10336, and "01" becomes 10000 and beats an empty
  // version, which is 0.
  const Case cases[] = {
      {"0104", "01.03.36", 1},  // 10400 against 10336
      {"010336", "01.03.36", 0},
      {"010335", "01.03.36", -1},
      {"020000", "01.99.99", 1},
      {"01033699", "01.03.36", 0},  // fields beyond the third are not compared
      {"", "", 0},
      {"01", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileVersion);
    CUpdateFile file(Write("v.dat", Header("KBQ-V2", c.fileVersion)));
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.CompareVersion(c.deviceVersion), c.expected);
    // The type must match as a whole and in case: neither a shorter beginning nor lowercase
    // letters are accepted.
    EXPECT_TRUE(file.IsType("KBQ-V2"));
    EXPECT_FALSE(file.IsType("KBQ-V"));
    EXPECT_FALSE(file.IsType("kbq-v2"));
  }
  // The number is first field * 10000 + second * 100 + third, so 01.03.36 becomes 10000 + 300 + 36
  // = 10336. A trailing period changes nothing, and letters give 0.
  EXPECT_EQ(CUpdateFile::VersionNumber("01.03.36."), 10336);
  EXPECT_EQ(CUpdateFile::VersionNumber("1"), 10000);
  EXPECT_EQ(CUpdateFile::VersionNumber("01.0"), 10000);
  EXPECT_EQ(CUpdateFile::VersionNumber("ab.cd.ef"), 0);
  EXPECT_GT(CUpdateFile::VersionNumber(std::string(40, '9')), 0);  // no overflow
}

// Intel HEX written by srecord's srec_cat from the given bytes.
std::string SrecCatHex(const std::string& binaryPath, unsigned offset, const std::string& options) {
  const std::string command = "srec_cat '" + binaryPath + "' -binary -offset " +
                              std::to_string(offset) + " -o - -intel " + options;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::string();
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  return pclose(pipe) == 0 ? out : std::string();
}

// Rebuilds memory from the stored records of a block: type 0 data at the address
// extended by type 4 records.
std::map<std::uint32_t, std::uint8_t> MemoryOf(const CUpdateFile& file, int block) {
  std::map<std::uint32_t, std::uint8_t> memory;
  // Stays in force for the data records that follow until another type 4 record replaces it, and
  // starts at 0 for a block without one.
  std::uint32_t upper = 0;
  std::size_t position = 0;
  Bytes record;
  while (file.NextRecord(block, position, record) > 0) {
    // A stored record holds the count at 0, the address with its high byte first at 1 and 2, the
    // type at 3 and the data from 4 on.
    const std::uint32_t address = (record[1] << 8) | record[2];
    // The two data bytes are the upper half of a 32-bit address: 00 01 gives 0x10000.
    if (record[3] == 4) upper = ((record[4] << 8) | record[5]) << 16;
    if (record[3] != 0) continue;
    for (std::size_t i = 0; i < record[0]; ++i) memory[upper + address + i] = record[4 + i];
  }
  return memory;
}

TEST_F(UpdateFileTest, LoadsFilesBuiltBySrecCat) {
  // A fixed seed gives the same images on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string image1(5000, '\0');
  std::string image2(700, '\0');
  for (char& c : image1) c = static_cast<char>(random());
  for (char& c : image2) c = static_cast<char>(random());
  const std::string bin1 = Write("one.bin", image1);
  const std::string bin2 = Write("two.bin", image2);
  // Block 1 crosses a 64 KiB boundary (extended address records), CR LF, 32-byte lines;
  // block 2 in lowercase with LF line ends.
  const std::string hex1 = SrecCatHex(bin1, 0xFF00, "-line-length=75 -line-termination=crlf");
  std::string hex2 = SrecCatHex(bin2, 0x2000, "");
  ASSERT_FALSE(hex1.empty()) << "srec_cat (Debian package srecord) is needed";
  ASSERT_FALSE(hex2.empty());
  for (char& c : hex2) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  // The second block has no marker and ends with the file, so one marker gives two blocks.
  auto loaded = LoadOk(Header("KBQ-USB", "010400") + hex1 + ";block\r\n" + hex2);
  const CUpdateFile& file = *loaded;
  ASSERT_EQ(file.BlockCount(), 2);
  for (int b = 0; b < 2; ++b) {
    const std::string& image = b == 0 ? image1 : image2;
    const std::uint32_t offset = b == 0 ? 0xFF00 : 0x2000;
    const auto memory = MemoryOf(file, b);
    // Comparing the sizes first catches bytes stored outside the image, which the loop over the
    // expected addresses would not notice.
    ASSERT_EQ(memory.size(), image.size()) << "block " << b;
    for (std::size_t i = 0; i < image.size(); ++i) {
      ASSERT_EQ(memory.at(offset + i), static_cast<std::uint8_t>(image[i])) << b << ":" << i;
    }
  }
  EXPECT_EQ(file.TotalLength(), file.BlockLength(0) + file.BlockLength(1));
}

// No particular result is expected from the random input. What must hold is that loading returns,
// that the records of a block add up to its length and the blocks to the total, and that a failed
// load leaves no blocks.
TEST_F(UpdateFileTest, BinaryGarbageGivesAResult) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    std::string bytes(1 + random() % 4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    if (round % 2) bytes = Header("KBQ-V2", "0103") + bytes;  // garbage behind a header
    // Replaces the characters of the header as well. The literal has 11 characters, so the index
    // runs from 0 to 10 and stays clear of its closing zero byte.
    if (round % 4 == 3) {
      // Garbage made of the characters that matter.
      for (char& c : bytes) c = ":;0A block\r"[random() % 11];
    }
    bool loaded = false;
    auto loadedFile = Load(bytes, loaded);
    const CUpdateFile& file = *loadedFile;
    std::size_t total = 0;
    for (int b = 0; b < file.BlockCount(); ++b) {
      std::size_t position = 0, walked = 0;
      Bytes record;
      // Stops at the first value that is not positive. A record reaching past its block, or bytes
      // left over behind the last one, would make the sum differ from the block length.
      for (int n; (n = file.NextRecord(b, position, record)) > 0;) walked += n;
      EXPECT_EQ(walked, file.BlockLength(b));
      total += walked;
    }
    EXPECT_EQ(total, file.TotalLength());
    if (!loaded) {
      EXPECT_EQ(file.BlockCount(), 0);
    }
  }
}

// On Linux ru_maxrss is in kilobytes. It is a high-water mark that does not fall when memory is
// freed, so the difference of two readings also covers buffers that were released in between.
long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(UpdateFileTest, LargeFileCostsLittleMemory) {
  // 300 MB, mostly a sparse hole of zero bytes (ignored), holding 49 small blocks
  // spread across it: taking half the file's size for every block would need ~7 GB.
  constexpr off_t kSize = 300LL * 1024 * 1024;
  const std::string path = PathOf("large.dat");
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string header = Header("KBQ-V2", "010400");
  fwrite(header.data(), 1, header.size(), out);
  const std::string piece = std::string(kRecord) + ";block";
  for (int i = 0; i < 49; ++i) {
    // The pieces are 6,291,456 bytes apart. The added 64 keeps the first one clear of the header,
    // and the last starts at about 302 million, still inside the file. Seeking past the end leaves
    // holes that read as zeros.
    fseeko(out, kSize / 50 * i + 64, SEEK_SET);
    fwrite(piece.data(), 1, piece.size(), out);
  }
  // Extends the file behind the last piece to its full size. Data still buffered is written by
  // fclose at a lower offset, so the size stays as set.
  ASSERT_EQ(ftruncate(fileno(out), kSize), 0);
  fclose(out);

  // Taken after the file is written, so that memory used for writing it does not count as growth.
  const long before = PeakResidentKilobytes();
  CUpdateFile file(path);
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.LoadBlocks()) << file.LoadResult();
  EXPECT_EQ(file.BlockCount(), 49);
  EXPECT_EQ(file.TotalLength(), 49u * 7u);
  const long growthKb = PeakResidentKilobytes() - before;
  // The limit of 16 MiB is far below the 300 MB of the file, so reading it whole into memory would
  // fail here. The stored blocks themselves need just 49 * 7 = 343 bytes.
  EXPECT_LT(growthKb, 16 * 1024) << "peak resident memory grew by " << growthKb << " KiB";
}

}  // namespace
}  // namespace lumo
