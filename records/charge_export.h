#pragma once

#include <functional>
#include <string>

#include "records/charge_report.h"
#include "records/monetary_format.h"

namespace lumo {

// How the charge export writes its file.
struct ChargeExportFormat {
  enum class Profile {
    // The program's own text file for spreadsheets: Windows code page 1252,
    // CR LF, seven fields joined by the separator and written as they are
    // (no quotes; a separator inside a field is not escaped), the list's
    // date, duration and money texts.
    kSeparatedText,
    // RFC 4180: UTF-8 (with a byte order mark on request), CR LF, comma,
    // fields quoted where they hold a comma, a quote or a line break; dates
    // in ISO 8601, amounts as plain numbers with a point.
    kCsv,
  };
  Profile profile = Profile::kSeparatedText;
  // kSeparatedText: one character (UTF-8). An empty one stands for the tab,
  // the dialog's default.
  std::string separator = "\t";
  bool byteOrderMark = false;  // kCsv
};

// The export's lines: the seven heads, every call, the "Varios" lines and
// the totals of the report.
class ChargeExportWriter {
 public:
  explicit ChargeExportWriter(const ChargeExportFormat& format,
                              const MonetaryFormat& money = MonetaryFormat::Current());

  // The bytes before the first line (the byte order mark), else empty.
  std::string Preamble() const;
  std::string Header() const;
  std::string Line(const ChargeReportLine& line) const;

 private:
  std::string Join(const std::vector<std::string>& fields) const;

  ChargeExportFormat format_;
  MonetaryFormat money_;
};

// The whole file in memory.
std::string FormatChargeExport(const ChargeReport& report, const ChargeExportFormat& format,
                               const MonetaryFormat& money = MonetaryFormat::Current());

enum class ChargeExportResult { kWritten, kCannotCreate, kWriteFailed };

// Creates or empties the file and writes the export; progress gets
// i x 100 / n before call i. A failed write leaves what was written so far.
ChargeExportResult WriteChargeExport(const std::string& path, const ChargeReport& report,
                                     const ChargeExportFormat& format,
                                     const std::function<void(int percent)>& progress = {},
                                     const MonetaryFormat& money = MonetaryFormat::Current());

}  // namespace lumo
