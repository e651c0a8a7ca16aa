/*
 * Prints the stored calls and their totals for a chosen span of time, as CSV or as an aligned
 * table. Run turns the arguments into report options, loads the settings, opens the charge table
 * and, where possible, the address book, and has BuildChargeReport join them. The same report then
 * goes to FormatChargeExport or to PrintText. The arguments are checked completely before a file
 * is opened, and ParseDate decides which second a date stands for.
 */
#include "tools/charges_command.h"

#include <charconv>
#include <filesystem>
#include <span>

#include "addressbook/address_table.h"
#include "platform/registry/registry_file.h"
#include "records/charge_export.h"
#include "records/charge_report.h"
#include "records/charge_table.h"
#include "records/charge_texts.h"
#include "resources/string_table.h"
#include "settings/drive_mapping.h"
#include "settings/settings.h"

namespace lumo {

namespace {

constexpr const char* kUsageText =
    "usage: lumo-cli charges [--from DATE] [--to DATE] [--format csv|text] "
    "(DATE: YYYY-MM-DD or YYYY-MM)";
constexpr int kColumns = 7;

// Accepts the whole text or nothing: "12x" stops at the x, so end is not the end of the text and
// the result is false.
bool ParseInt(std::string_view text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Counts UTF-8 characters by leaving out continuation bytes, which have the bit form 10xxxxxx: "ü"
// is the two bytes C3 BC and counts as 1. Byte lengths would shift the columns after such text.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::string Padded(const std::string& text, std::size_t width, bool right) {
  const std::size_t length = Characters(text);
  if (length >= width) return text;
  const std::string fill(width - length, ' ');
  return right ? fill + text : text + fill;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<std::time_t> ChargesCommand::ParseDate(const std::string& text, bool end) {
  int year = 0, month = 0, day = 1;
  const bool wholeMonth = text.size() == 7;
  // The length is tested first, which keeps the fixed positions in range; position 7 and the day
  // are read only in the ten-character form.
  if ((text.size() != 10 && !wholeMonth) || text[4] != '-' ||
      !ParseInt(std::string_view(text).substr(0, 4), year) ||
      !ParseInt(std::string_view(text).substr(5, 2), month) ||
      (!wholeMonth && (text[7] != '-' || !ParseInt(std::string_view(text).substr(8, 2), day)))) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  const std::time_t start = std::mktime(&tm);
  if (tm.tm_mday != day) return std::nullopt;  // 2024-02-30 became a day of March
  if (!end) return start;
  // The last second before the following day or month.
  std::tm next{};
  // Aiming at the next midnight instead of adding 86400 seconds keeps days of 23 or 25 hours
  // right. mktime carries fields that overflow: 2024-12 gives tm_mon 12, which is January 2025,
  // and 2024-02-29 gives day 30, which is 1 March.
  next.tm_year = year - 1900;
  next.tm_mon = wholeMonth ? month : month - 1;
  next.tm_mday = wholeMonth ? 1 : day + 1;
  next.tm_isdst = -1;
  return std::mktime(&next) - 1;
}

int ChargesCommand::Run(const std::vector<std::string>& arguments) {
  ChargeReportOptions options;
  options.totals = ChargeReportOptions::Totals::kReportedCalls;
  bool csv = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    // An option without its value ends in the usage branch. ++i steps over the value, and a
    // repeated option replaces the earlier one.
    if ((arg == "--from" || arg == "--to") && hasValue) {
      std::optional<std::time_t> date = ParseDate(arguments[++i], arg == "--to");
      if (!date) {
        ui_.PrintError("lumo-cli charges: not a date: " + arguments[i]);
        ui_.PrintError(kUsageText);
        return kUsage;
      }
      (arg == "--from" ? options.from : options.to) = date;
    } else if (arg == "--format" && hasValue &&
               (arguments[i + 1] == "csv" || arguments[i + 1] == "text")) {
      csv = arguments[++i] == "csv";
    } else {
      ui_.PrintError(kUsageText);
      return kUsage;
    }
  }

  RegistryFile registry;
  registry.Load();
  CSettings settings;
  settings.LoadAll(registry.Store(), ScreenSize{});
  const DriveMapping drives = DriveMapping::FromEnvironment();
  const std::string chargePath = drives.ToLocalPath(settings.ChargeFile).value_or("");
  // Opening would create a missing table: a mistyped setting must not leave files behind.
  ChargeTable charges(ui_.Services());
  if (!Exists(chargePath) || !charges.Open(chargePath)) {
    ui_.PrintError(LoadString(MessageId::kChargeFileNotOpened) + " (" + settings.ChargeFile + ")");
    return kFailed;
  }
  charges.SetUnitPrice(settings.ChargeUnit);
  AddressTable addresses;
  const std::string addressPath = drives.ToLocalPath(settings.AddressFile).value_or("");
  // The address book is optional: if it is missing or does not open, the report is built all the
  // same with the unopened table.
  if (Exists(addressPath) && addresses.Open(addressPath))
    addresses.SetAreaCode(settings.StdDialling);

  const ChargeReport report = BuildChargeReport(charges, &addresses, options);
  if (csv) {
    ui_.PrintRaw(FormatChargeExport(report, {ChargeExportFormat::Profile::kCsv, ",", false}));
  } else {
    PrintText(report);
  }
  addresses.Close();
  charges.Close();
  return kOk;
}

void ChargesCommand::PrintText(const ChargeReport& report) {
  const MonetaryFormat money = MonetaryFormat::Current();
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> heads = {LoadString(StringId::kChargeDateHead)};
  // The date takes the start's place; the other heads follow it.
  for (StringId head : std::span(kChargeColumnHeads).subspan(1)) heads.push_back(LoadString(head));
  lines.push_back(heads);
  for (const auto* part : {&report.calls, &report.totals}) {
    for (const ChargeReportLine& line : *part) lines.push_back(ChargeReportTexts(line, money));
  }
  // A first pass over heads, calls and totals finds the widths, so that all rows line up. Every
  // row must hold at least kColumns cells, since they are indexed unchecked.
  std::vector<std::size_t> widths(kColumns, 0);
  for (const auto& cells : lines) {
    for (int c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], Characters(cells[c]));
  }
  // Row 0 holds the heads: with 3 calls, rows 1 to 3 are calls and row 4 is the first total, which
  // gets the blank line before it. Without totals no row has that index.
  const std::size_t firstTotal = 1 + report.calls.size();
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (l == firstTotal) ui_.PrintLine("");
    std::string text;
    for (int c = 0; c < kColumns; ++c) {
      if (c > 0) text += "  ";
      // Units and prices stand right-aligned; the last column is not filled.
      const bool right = c >= 5;
      text += c + 1 < kColumns || right ? Padded(lines[l][c], widths[c], right) : lines[l][c];
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    ui_.PrintLine(text);
  }
}

}  // namespace lumo
