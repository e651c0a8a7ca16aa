/*
 * Writes a charge report as delimited text, either into one string or piece by piece into a file.
 * Both ways go through ChargeExportWriter, whose constructor settles the separator and whose Join
 * is the one place that adds separators, quotes, line ends and the encoding. Preamble and header
 * come first, then calls, various lines and totals. FileOutput gathers the bytes and remembers a
 * failed write until Finish reports it.
 */
#include "records/charge_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/code_page.h"
#include "records/charge_texts.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

bool IsCsv(const ChargeExportFormat& format) {
  return format.profile == ChargeExportFormat::Profile::kCsv;
}

// The export's heads: kChargeExportHeads split at its tabs.
std::vector<std::string> HeaderFields() {
  std::vector<std::string> fields;
  const std::string text = LoadString(StringId::kChargeExportHeads);
  std::size_t from = 0;
  for (std::size_t tab; (tab = text.find('\t', from)) != std::string::npos; from = tab + 1) {
    fields.push_back(text.substr(from, tab - from));
  }
  // The last head has no tab after it. A text without tabs gives one field, and empty parts
  // between tabs are kept.
  fields.push_back(text.substr(from));
  return fields;
}

std::string QuotedIfNeeded(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    // A quote inside the field is doubled, so a"b is written as "a""b".
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// Two decimals and a point whatever the locale, without grouping: 1234.5 gives 1234.50.
std::string PlainAmount(double amount) {
  char digits[400];
  std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, amount, std::chars_format::fixed, 2);
  return std::string(digits, r.ptr);
}

// Collects the file's bytes and writes them in large pieces.
class FileOutput {
 public:
  // An existing file loses its contents here, before the first line is formatted.
  explicit FileOutput(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {}
  ~FileOutput() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Opened() const { return fd_ >= 0; }
  // Returns nothing about errors; they show only in the result of Finish.
  void Add(const std::string& bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kChunk) Flush();
  }
  // False when any write failed.
  bool Finish() {
    Flush();
    const int fd = fd_;
    // Cleared so that the destructor does not close the descriptor a second time.
    fd_ = -1;
    // The close stands left of the && so that it also happens after a failed write; its own
    // failure counts as a failed export.
    return ::close(fd) == 0 && ok_;
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  void Flush() {
    std::size_t done = 0;
    // A write may take only part of the bytes, so the loop goes on from done. An interrupted call
    // is repeated; any other failure sets ok_ to false for good, and later flushes write nothing.
    while (ok_ && done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok_ = false;
      else
        done += static_cast<std::size_t>(n);
    }
    // Emptied after a failure too, so that the remaining lines do not pile up in memory.
    buffer_.clear();
  }

  int fd_;
  bool ok_ = true;
  std::string buffer_;
};

}  // namespace

ChargeExportWriter::ChargeExportWriter(const ChargeExportFormat& format,
                                       const MonetaryFormat& money)
    : format_(format), money_(money) {
  if (IsCsv(format_)) {
    // Overrides whatever separator the caller set, because QuotedIfNeeded looks for commas.
    format_.separator = ",";
  } else if (format_.separator.empty()) {
    format_.separator = "\t";
  } else {
    format_.separator = FirstCharacter(format_.separator);
  }
}

std::string ChargeExportWriter::Preamble() const {
  return IsCsv(format_) && format_.byteOrderMark ? kByteOrderMark : "";
}

std::string ChargeExportWriter::Join(const std::vector<std::string>& fields) const {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += format_.separator;
    line += IsCsv(format_) ? QuotedIfNeeded(fields[i]) : fields[i];
  }
  // Added before the conversion, which therefore covers the fields, the separator and the line end
  // in one go.
  line += kLineEnd;
  // The program's own format is read by spreadsheets as Windows text.
  return IsCsv(format_) ? line : FromUtf8(line, CodePage::Cp1252);
}

std::string ChargeExportWriter::Header() const {
  return Join(HeaderFields());
}

std::string ChargeExportWriter::Line(const ChargeReportLine& line) const {
  std::vector<std::string> fields = ChargeReportTexts(line, money_);
  if (IsCsv(format_)) {
    // Only the first and last of the list's texts are replaced for CSV; a line without a start
    // gets an empty first field.
    fields.front() = line.start ? FormatIsoTime(*line.start) : std::string();
    fields.back() = PlainAmount(line.amount);
  }
  return Join(fields);
}

std::string FormatChargeExport(const ChargeReport& report, const ChargeExportFormat& format,
                               const MonetaryFormat& money) {
  const ChargeExportWriter writer(format, money);
  std::string bytes = writer.Preamble() + writer.Header();
  for (const auto* lines : {&report.calls, &report.various, &report.totals}) {
    for (const ChargeReportLine& line : *lines) bytes += writer.Line(line);
  }
  return bytes;
}

ChargeExportResult WriteChargeExport(const std::string& path, const ChargeReport& report,
                                     const ChargeExportFormat& format,
                                     const std::function<void(int percent)>& progress,
                                     const MonetaryFormat& money) {
  FileOutput file(path);
  if (!file.Opened()) return ChargeExportResult::kCannotCreate;
  const ChargeExportWriter writer(format, money);
  file.Add(writer.Preamble() + writer.Header());
  const std::size_t n = report.calls.size();
  int shown = -1;
  for (std::size_t i = 0; i < n; ++i) {
    // With 200 calls, calls 0 and 1 both give 0, reported once, and the last gives 199 * 100 / 200
    // = 99. So 100 is never reported, and a report without calls reports nothing.
    const int percent = static_cast<int>(i * 100 / n);
    if (progress && percent != shown) progress(shown = percent);
    file.Add(writer.Line(report.calls[i]));
  }
  for (const auto* lines : {&report.various, &report.totals}) {
    for (const ChargeReportLine& line : *lines) file.Add(writer.Line(line));
  }
  return file.Finish() ? ChargeExportResult::kWritten : ChargeExportResult::kWriteFailed;
}

}  // namespace lumo
