#include "update/update_file.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/code_page.h"

namespace lumo {

namespace {

constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;
constexpr int kMaxVersionPairs = 10;
constexpr std::string_view kBlockWord = "block";
constexpr std::size_t kMaxBlockLength = std::numeric_limits<int>::max() - 1024;

// A header line ends with CR; a bare LF (a file whose line ends were converted) ends
// it as well, since neither can be part of a type or a version.
bool EndsHeaderLine(int c) {
  return c == kCr || c == kLf || c < 0;
}

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The decimal value of the digits at position pos (0 past the end or without digits).
long LeadingNumber(const std::string& text, std::size_t pos) {
  constexpr long kCap = 1000000;  // keeps a long run of digits from overflowing
  long value = 0;
  for (std::size_t i = pos; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(kCap, value * 10 + (text[i] - '0'));
  }
  return value;
}

}  // namespace

bool CUpdateFile::Open() {
  Close();
  return reader_.Open(path_);
}

void CUpdateFile::Close() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  totalLength_ = 0;
  insideBlock_ = false;
  endSeen_ = false;
  reader_.Close();
}

bool CUpdateFile::ReadTypeLine(std::string& type) {
  if (!SkipToNextSemicolon()) return false;
  int c;
  for (c = reader_.Get(); !EndsHeaderLine(c); c = reader_.Get()) {
    if (type.size() < kMaxHeaderText) type.push_back(static_cast<char>(c));
  }
  return c >= 0;
}

bool CUpdateFile::SkipToNextSemicolon() {
  int c;
  while ((c = reader_.Get()) != ';') {
    if (c < 0) return false;
  }
  return true;
}

// False only when the file cannot be read: a version cut short by a read error
// must not pass for the file's version.
bool CUpdateFile::ReadVersionLine(std::string& version) {
  for (int pair = 0; pair < kMaxVersionPairs; ++pair) {
    // A line end as the first character of a pair is consumed alone, so that the
    // byte after it (perhaps the ':' of the first record) stays in the body.
    int first = reader_.Get();
    if (EndsHeaderLine(first)) return first != FileByteReader::kError;
    int second = reader_.Get();
    if (EndsHeaderLine(second)) return second != FileByteReader::kError;
    version.push_back(static_cast<char>(first));
    version.push_back(static_cast<char>(second));
    version.push_back('.');
  }
  return true;
}

bool CUpdateFile::ReadHeader(std::string& type, std::string& version, bool keepPosition) {
  type.clear();
  version.clear();
  if (!reader_.IsOpen()) return false;
  const std::uint64_t start = reader_.Tell();
  std::string rawType;
  std::string rawVersion;
  const bool found = reader_.Seek(0) && ReadTypeLine(rawType) && SkipToNextSemicolon() &&
                     ReadVersionLine(rawVersion);
  if (!found || keepPosition) reader_.Seek(start);
  if (!found) return false;
  type = ToUtf8(rawType, CodePage::Cp1252);
  version = ToUtf8(rawVersion, CodePage::Cp1252);
  return true;
}

bool CUpdateFile::IsType(const std::string& type) {
  std::string fileType;
  std::string fileVersion;
  return ReadHeader(fileType, fileVersion, true) && fileType == type;
}

int CUpdateFile::CompareVersion(const std::string& deviceVersion) {
  std::string fileType;
  std::string fileVersion;
  ReadHeader(fileType, fileVersion, true);
  const long file = VersionNumber(fileVersion);
  const long device = VersionNumber(deviceVersion);
  return file > device ? 1 : (file == device ? 0 : -1);
}

long CUpdateFile::VersionNumber(const std::string& version) {
  return 10000 * LeadingNumber(version, 0) + 100 * LeadingNumber(version, 3) +
         LeadingNumber(version, 6);
}

// Two hexadecimal digits, high nibble first. A read error is kReadFailed like
// everywhere else in the body; any other character or the end is kBadHexDigit.
int CUpdateFile::ReadHexByte() {
  int value = 0;
  for (int digit = 0; digit < 2; ++digit) {
    const int c = reader_.Get();
    if (c == FileByteReader::kError) return kReadFailed;
    const int nibble = HexValue(c);
    if (nibble < 0) return kBadHexDigit;
    value = value * 16 + nibble;
  }
  return value;
}

// After the ':': stores L, address high, address low, type and the data bytes.
int CUpdateFile::ReadRecord(std::vector<std::uint8_t>& buffer) {
  std::array<std::uint8_t, kMaxStoredRecord> record;
  int length = ReadHexByte();
  if (length < 0) return length;
  record[0] = static_cast<std::uint8_t>(length);
  unsigned sum = static_cast<unsigned>(length);
  const int stored = length + 4;
  for (int i = 1; i < stored; ++i) {
    int value = ReadHexByte();
    if (value < 0) return value;
    record[i] = static_cast<std::uint8_t>(value);
    sum += static_cast<unsigned>(value);
  }
  int checksum = ReadHexByte();
  if (checksum < 0) return checksum;
  if (((sum + static_cast<unsigned>(checksum)) & 0xFF) != 0) return kBadChecksum;
  buffer.insert(buffer.end(), record.begin(), record.begin() + stored);
  return 0;
}

// After the ';': the five characters "block".
int CUpdateFile::ReadMarker() {
  std::array<int, kBlockWord.size()> word;
  for (int& c : word) {
    c = reader_.Get();
    if (c == FileByteReader::kError) return kReadFailed;
    if (c == FileByteReader::kEnd) return kUnexpectedEnd;
  }
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != kBlockWord[i]) return kBadMarker;
  }
  return 0;
}

int CUpdateFile::ReadBlock(std::vector<std::uint8_t>& buffer) {
  buffer.clear();
  if (!reader_.IsOpen()) return kReadFailed;
  if (endSeen_) return 0;
  for (;;) {
    // Every byte other than ':' and ';' (line ends, spaces, text) is ignored.
    const int c = reader_.GetOneOf(':', ';');
    if (c == ':') {
      if (int result = ReadRecord(buffer); result < 0) return result;
      // The count must stay a positive int (only a file of gigabytes gets here).
      if (buffer.size() > kMaxBlockLength) return kReadFailed;
    } else if (c == ';') {
      // Every marker, the first included, ends the block of the records before it.
      if (int result = ReadMarker(); result < 0) return result;
      insideBlock_ = true;
      return static_cast<int>(buffer.size());
    } else if (c == FileByteReader::kEnd) {
      if (!insideBlock_) return kUnexpectedEnd;
      endSeen_ = true;
      return static_cast<int>(buffer.size());
    } else {
      return kReadFailed;
    }
  }
}

bool CUpdateFile::LoadBlocks() {
  blocks_.clear();
  totalLength_ = 0;
  insideBlock_ = false;
  endSeen_ = false;
  loadResult_ = 0;
  std::string type;
  std::string version;
  if (!ReadHeader(type, version, false)) {
    loadResult_ = kNoHeader;
    return false;
  }
  std::vector<std::uint8_t> buffer;
  for (;;) {
    const int result = ReadBlock(buffer);
    if (result == 0) break;
    if (result < 0 || BlockCount() + 1 >= kBlockLimit) {
      loadResult_ = result < 0 ? result : kTooManyBlocks;
      blocks_.clear();
      blocks_.shrink_to_fit();
      totalLength_ = 0;
      return false;
    }
    buffer.shrink_to_fit();
    totalLength_ += buffer.size();
    blocks_.push_back(std::move(buffer));
    buffer = {};
  }
  return true;
}

int CUpdateFile::NextRecord(int block, std::size_t& position,
                            std::vector<std::uint8_t>& record) const {
  if (block < 0 || block >= BlockCount()) return -1;
  const std::vector<std::uint8_t>& data = blocks_[block];
  if (position >= data.size()) return -1;
  const std::size_t length = std::size_t{data[position]} + 4;
  // Blocks hold whole records only, so this never cuts one; the check guards a
  // position that does not start a record.
  if (length > data.size() - position) return -1;
  record.assign(data.begin() + static_cast<std::ptrdiff_t>(position),
                data.begin() + static_cast<std::ptrdiff_t>(position + length));
  position += length;
  return static_cast<int>(length);
}

std::size_t CUpdateFile::BlockLength(int block) const {
  return block >= 0 && block < BlockCount() ? blocks_[block].size() : 0;
}

}  // namespace lumo
