/*
 * Prints the speed dial directory as a table over as many pages as it needs. Rows() first collects
 * the texts of every slot, with name and address looked up in the address table. Print() then
 * measures the fonts on the output device, works out where the table begins and ends, and fills
 * page after page until the rows run out. Positions are kept in tenths of a millimetre, and Units
 * turns them into the device's pixels. Print() gives false when painting cannot begin or end
 * properly, or when the list cannot be finished.
 */
#include "app/ui/speed_dial_printout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include "addressbook/address_record.h"
#include "addressbook/address_table.h"
#include "addressbook/speed_dial_directory.h"
#include "app/ui/qt_text.h"

namespace lumo {

namespace {

// Positions in tenths of a millimetre.
constexpr int kLeft = 250;
// Counted from the right edge; the AboveBottom values count up from the bottom edge. On a page
// 2970 high the lower rule lies at 2830 and the foot ends at 2870.
constexpr int kRightMargin = 50;
constexpr int kTitleTop = 100;
constexpr int kFootAboveBottom = 100;
constexpr int kHeaderBelowTitle = 200;
constexpr int kLowerRuleAboveBottom = 140;
constexpr int kNarrowPage = 1500;  // below 150 mm the smaller fonts
// The left edges of the four columns; the first must match kLeft, where the rules begin.
constexpr int kColumnX[4] = {250, 350, 750, 1250};
const char* const kFontFamily = "Arial";

// The painter's coordinates in tenths of a millimetre.
class Units {
 public:
  // An inch has 254 tenths of a millimetre. At 600 dpi one tenth is about 2.36 pixels, so 250
  // becomes 591. The vertical resolution serves for both directions.
  explicit Units(const QPagedPaintDevice& device) : perTenth_(device.logicalDpiY() / 254.0) {}
  int Px(int tenths) const { return static_cast<int>(tenths * perTenth_ + 0.5); }
  // Cuts off instead of rounding, so a page is not taken for larger than it is.
  int Tenths(int px) const { return static_cast<int>(px / perTenth_); }

 private:
  double perTenth_;
};

QString Formatted(StringId format, int number) {
  return Text(format).replace(QStringLiteral("%d"), QString::number(number));
}

// The time in the format's %-fields.
QString TimeText(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  const std::string format = LoadString(StringId::kSpeedDialPrintState);
  char buffer[256];
  // strftime returns 0 when the text does not fit the buffer, whose content is then undefined.
  // Taking n as the length gives an empty text in that case.
  const std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
  return QString::fromUtf8(buffer, static_cast<qsizetype>(n));
}

// Leaves out empty parts together with their separators: "Main Street 1, 12345 Town", without a
// code "Main Street 1, Town", without a street "12345 Town".
QString AddressText(const AddressRecord& record) {
  QString text = FromStd(record[AddressRecord::kStreet]);
  const QString code = FromStd(record[AddressRecord::kPostalCode]);
  const QString place = FromStd(record[AddressRecord::kPlace]);
  if (!code.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + code;
  if (!place.isEmpty()) {
    text += (code.isEmpty() ? (text.isEmpty() ? QString() : QStringLiteral(", "))
                            : QStringLiteral(" ")) +
            place;
  }
  return text;
}

}  // namespace

SpeedDialPrintout::SpeedDialPrintout(AddressTable& table, const SpeedDialDirectory& directory)
    : table_(table), directory_(directory) {}

// Gives one row for each slot in slot order, free ones included with "---", so the printed codes
// have no gaps.
std::vector<SpeedDialPrintout::Row> SpeedDialPrintout::Rows() const {
  std::vector<Row> rows;
  for (int slot = 0; slot < SpeedDialDirectory::kSlotCount; ++slot) {
    Row row;
    row.code = QString::number(SpeedDialDirectory::SpeedDialCode(slot));
    const std::string number = directory_.GetNumber(slot);
    if (number.empty()) {
      row.number = QStringLiteral("---");
    } else {
      row.number = FromStd(number);
      AddressRecord record;
      const long recno = table_.FindNumber(number, AddressTable::kMatchTelephone);
      // When no record is found or it cannot be read, the row keeps the directory's number and its
      // name and address stay empty.
      if (recno > 0 && table_.Read(recno, record)) {
        // The number as written in the address record takes the place of the directory's, unless
        // that field is empty.
        if (!record[AddressRecord::kTelephone].empty()) {
          row.number = FromStd(record[AddressRecord::kTelephone]);
        }
        row.name = FromStd(record[AddressRecord::kDesignation]);
        row.address = AddressText(record);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

bool SpeedDialPrintout::Print(QPagedPaintDevice& device, std::time_t now) const {
  // Collected once before painting, so all pages print from the same state of the directory.
  const std::vector<Row> rows = Rows();
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const Units u(device);
  const int width = u.Tenths(device.width());
  const int height = u.Tenths(device.height());
  const bool narrow = width < kNarrowPage;
  const QFont titleFont(QString::fromLatin1(kFontFamily), narrow ? 16 : 20);
  const QFont smallFont(QString::fromLatin1(kFontFamily), 6);
  const QFont tableFont(QString::fromLatin1(kFontFamily), narrow ? 8 : 10);
  const int right = u.Px(width - kRightMargin);
  // The title is longer than a line on most paper: it wraps, and the table
  // begins below its last line.
  const QRect titleRect(u.Px(kLeft), u.Px(kTitleTop), right - u.Px(kLeft), u.Px(height));
  // Measured for the device, not the screen: with screen metrics the heights would not fit the
  // printer's pixels, and lines would overlap.
  const int titleHeight = QFontMetrics(titleFont, &device)
                              .boundingRect(titleRect, Qt::AlignLeft | Qt::TextWordWrap,
                                            Text(StringId::kSpeedDialPrintTitle))
                              .height();
  const int rowHeight = QFontMetrics(tableFont, &device).height();
  // The column heads begin 20 mm below the measured end of the title, so a title with more lines
  // moves the table down and leaves room for fewer rows.
  const int headerY = u.Px(kHeaderBelowTitle) + u.Px(kTitleTop) + titleHeight;
  const int upperRule = headerY + rowHeight;
  const int lowerRule = u.Px(height - kLowerRuleAboveBottom);
  const int footBottom = u.Px(height - kFootAboveBottom);
  const QString state = TimeText(now);
  const StringId heads[4] = {StringId::kColumnSpeedDial, StringId::kColumnNumber,
                             StringId::kColumnName, StringId::kColumnAddress};

  // One text cut at the start of the next column.
  auto cell = [&](int column, int y, const QString& text) {
    // The text is cut with the painter's current font, so the table font must be set before a cell
    // is drawn. Each column but the last ends 2 mm before the next: column 0 runs from 250 to 330.
    const int x = u.Px(kColumnX[column]);
    if (x >= right) return;  // a narrow page has no room for the column
    const int end = column < 3 ? u.Px(kColumnX[column + 1]) - u.Px(20) : right;
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, end - x);
    painter.drawText(QRect(x, y, end - x, rowHeight), Qt::AlignLeft | Qt::AlignTop, shown);
  };

  // Runs on across the pages: it is the first row not yet printed.
  std::size_t next = 0;
  for (int page = 1;; ++page) {
    painter.setFont(titleFont);
    painter.drawText(QRect(u.Px(kLeft), u.Px(kTitleTop), right - u.Px(kLeft), titleHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     Text(StringId::kSpeedDialPrintTitle));
    painter.setFont(smallFont);
    const int small = painter.fontMetrics().height();
    // The page number stands at the right, with its bottom level with the end of the title.
    painter.drawText(QRect(0, u.Px(kTitleTop) + titleHeight - small, right, small),
                     Qt::AlignRight | Qt::AlignBottom,
                     Formatted(StringId::kSpeedDialPrintPage, page));
    painter.drawText(QRect(u.Px(kLeft), footBottom - small, right - u.Px(kLeft), small),
                     Qt::AlignLeft | Qt::AlignBottom, Text(StringId::kSpeedDialRightsLine));
    painter.drawText(QRect(0, footBottom - small, right, small), Qt::AlignRight | Qt::AlignBottom,
                     state);
    painter.setFont(tableFont);
    for (int column = 0; column < 4; ++column) cell(column, headerY, Text(heads[column]));
    painter.drawLine(u.Px(kLeft), upperRule, right, upperRule);
    painter.drawLine(u.Px(kLeft), lowerRule, right, lowerRule);
    int y = upperRule + u.Px(10);
    const std::size_t first = next;
    // A row is drawn only if its full height fits above the lower rule; otherwise it waits for the
    // next page.
    while (next < rows.size() && y + rowHeight <= lowerRule) {
      const Row& row = rows[next++];
      cell(0, y, row.code);
      cell(1, y, row.number);
      cell(2, y, row.name);
      cell(3, y, row.address);
      y += rowHeight;
    }
    // Tested before newPage(), so a list that ends exactly at the foot of a page is not followed
    // by an empty one.
    if (next >= rows.size()) break;
    // A page too small for a single row would never end the list.
    if (next == first || !device.newPage()) {
      painter.end();
      return false;
    }
  }
  // Ending the painter finishes the output, so its result decides whether the printout succeeded.
  return painter.end();
}

}  // namespace lumo
