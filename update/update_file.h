#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "update/file_byte_reader.h"

namespace lumo {

// A firmware update file (".dat"): a header with the device type and the firmware
// version, then Intel-HEX-style records split into blocks by ";block" markers.
//
//   ;KBQ-V2<CR><LF>        type line (at most 30 characters)
//   ;010336<CR><LF>        version line, read in pairs: "01.03.36."
//   :0300300002337A1E ...  records: length, address high/low, type, data, checksum
//   ;block                 ends one block and starts the next
//
// Each record is kept as L, address high, address low, type and the L data bytes
// (the checksum is checked and dropped). Block buffers grow with what they hold, so
// memory stays below the file's size whatever the file holds.
class CUpdateFile {
 public:
  // Results of ReadBlock (and LoadResult after a failed LoadBlocks).
  static constexpr int kReadFailed = -1;     // the file cannot be read
  static constexpr int kUnexpectedEnd = -2;  // end before any marker, or within ";block"
  static constexpr int kBadHexDigit = -3;    // not a hexadecimal digit, or end within a record
  static constexpr int kBadMarker = -4;      // ';' not followed by "block"
  static constexpr int kBadChecksum = -5;    // record checksum wrong
  // Further reasons LoadBlocks can fail for (LoadResult only).
  static constexpr int kNoHeader = -6;
  static constexpr int kTooManyBlocks = -7;

  // A file holds fewer blocks than this.
  static constexpr int kBlockLimit = 50;
  static constexpr std::size_t kMaxHeaderText = 30;
  // A stored record: L + 4 bytes.
  static constexpr std::size_t kMaxStoredRecord = 255 + 4;

  explicit CUpdateFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // Opens the file for reading (only a regular file opens). Reopening starts afresh.
  bool Open();
  // Frees all blocks and closes the file.
  void Close();
  bool IsOpen() const { return reader_.IsOpen(); }

  // Reads the header from the start of the file: the device type and the version
  // text (UTF-8, from the file's Windows code page; at most 30 file characters each).
  // True when both lines were found (a read error fails it). With keepPosition, or on failure, the
  // file position is restored; otherwise it stays just behind the version line.
  bool ReadHeader(std::string& type, std::string& version, bool keepPosition);
  // The header's device type equals the text exactly (the position is kept).
  bool IsType(const std::string& type);
  // The file's version against the device's ("01.03.36"): 1 newer, 0 equal, -1 older.
  // A file without a header counts as version 0.
  int CompareVersion(const std::string& deviceVersion);

  // Reads the header and then all blocks. On failure no block is kept and
  // LoadResult tells why.
  bool LoadBlocks();
  int LoadResult() const { return loadResult_; }

  // Reads the next block into buffer: its number of stored bytes, 0 at the end of
  // the block list, or one of the negative results above.
  int ReadBlock(std::vector<std::uint8_t>& buffer);

  // Copies the stored record at position of the block into record, advances the
  // position past it and returns its length L + 4; -1 at the block's end (or for a
  // block or position that does not exist).
  int NextRecord(int block, std::size_t& position, std::vector<std::uint8_t>& record) const;

  int BlockCount() const { return static_cast<int>(blocks_.size()); }
  std::size_t BlockLength(int block) const;
  std::size_t TotalLength() const { return totalLength_; }

  // 10000 * a + 100 * b + c for the numbers at positions 0, 3 and 6 of a version text.
  static long VersionNumber(const std::string& version);

 private:
  bool ReadTypeLine(std::string& type);
  bool SkipToNextSemicolon();
  bool ReadVersionLine(std::string& version);
  int ReadHexByte();
  int ReadRecord(std::vector<std::uint8_t>& buffer);
  int ReadMarker();

  std::string path_;
  FileByteReader reader_;
  std::vector<std::vector<std::uint8_t>> blocks_;
  std::size_t totalLength_ = 0;
  int loadResult_ = 0;
  // Reading state of the body.
  bool insideBlock_ = false;  // a marker has been seen
  bool endSeen_ = false;
};

}  // namespace lumo
