/*
 * Lets the user pick and evaluate a firmware file, starts the update and shows its progress. The
 * edit and the labels hold the working values: ShowSettings fills them from the live settings, and
 * Apply copies the file and the last update date back. The update reports through the view
 * methods, which draw their control at once. Between the start and end of Transmit they also keep
 * the other windows painted through KeepPainting.
 */
#include "app/ui/update_page.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/main_objects.h"
#include "app/ui/firmware_update_hook.h"
#include "app/ui/paint_pump.h"
#include "app/ui/qt_text.h"
#include "app/ui/update_log_dialog.h"
#include "update/update_file_check.h"
#include "update/update_log.h"

namespace lumo {

namespace {

using Kind = DialogTemplate::Kind;
using C = DialogTemplate::Control;
using S = StringId;

constexpr int kTemplateId = 410;
constexpr int kVersion = 1101;
constexpr int kVersionDate = 1603;
constexpr int kLastUpdate = 1604;
constexpr int kFile = 1600;
constexpr int kBrowse = 1601;
constexpr int kEvaluate = 1183;
constexpr int kInformation = 1721;
constexpr int kProgress = 1602;
constexpr int kLoopBack = 1605;
constexpr int kReset = 1606;
constexpr int k96kHz = 1607;
constexpr int kUpdateLog = 1617;
constexpr int kEvaluateIcon = 24;
// While an update sends its records, the windows are painted at most this often.
constexpr qint64 kPaintIntervalMs = 40;

// clang-format off
const C kControls[] = {
    {1608, Kind::kGroup, 4, 2, 322, 48, S::kDeviceSoftwareGroup},
    {1610, Kind::kLabel, 12, 14, 82, 9, S::kCurrentVersionLabel},
    {kVersion, Kind::kLabel, 96, 14, 222, 9},
    {1611, Kind::kLabel, 12, 25, 82, 9, S::kVersionDateLabel},
    {kVersionDate, Kind::kLabel, 96, 25, 222, 9},
    {1612, Kind::kLabel, 12, 36, 82, 9, S::kLastUpdateLabel},
    {kLastUpdate, Kind::kLabel, 96, 36, 222, 9},
    {1609, Kind::kGroup, 4, 52, 322, 178, S::kUpdateGroup},
    {1613, Kind::kWrappedLabel, 12, 64, 306, 18, S::kUpdateExplanation},
    {1614, Kind::kLabel, 12, 84, 306, 8, S::kUpdateNote},
    {1616, Kind::kLabel, 12, 95, 36, 10, S::kUpdateFileLabel, nullptr, 0, 0, kFile},
    {kFile, Kind::kEdit, 50, 94, 196, 12},
    {kBrowse, Kind::kPushButton, 250, 93, 48, 14, S::kBrowseButton},
    {kEvaluate, Kind::kIconButton, 302, 93, 18, 14, kNoText, nullptr, 0, 0, 0, kEvaluateIcon},
    {1615, Kind::kLabel, 12, 112, 306, 9, S::kUpdateFileInformationLabel},
    {kInformation, Kind::kInfoText, 12, 122, 306, 62},
    {1040, Kind::kLabel, 12, 190, 36, 10, S::kUpdateStatusLabel},
    {kProgress, Kind::kProgress, 50, 190, 270, 10},
    {kLoopBack, Kind::kPushButton, 12, 208, 50, 14, kNoText, "LoopB", 0, DialogTemplate::kHidden},
    {kReset, Kind::kPushButton, 66, 208, 50, 14, kNoText, "Reset", 0, DialogTemplate::kHidden},
    {k96kHz, Kind::kPushButton, 120, 208, 50, 14, kNoText, "96 kHz", 0, DialogTemplate::kHidden},
    {kUpdateLog, Kind::kPushButton, 250, 208, 70, 14, S::kUpdateLogButton},
};
// clang-format on

// The file dialog's filter from the table's "text|patterns|...||" form; "*.*"
// means every file here, with or without a dot.
QStringList NameFilters(const QString& table) {
  // As an example, "Firmware|*.dat;*.bin|All|*.*||" becomes "Firmware (*.dat *.bin)" and "All
  // (*)". Skipping empty parts drops the closing bars.
  const QStringList parts = table.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  // Texts and patterns come in pairs; a last text without patterns is left out.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*")).replace(QLatin1Char(';'), ' ');
    // Qt reads the patterns from the parentheses in the filter text, so a text that already has
    // some is kept as it is.
    if (!text.contains(QLatin1Char('('))) text += QStringLiteral(" (%1)").arg(patterns);
    filters << text;
  }
  return filters;
}

}  // namespace

CUpdatePage::CUpdatePage(MainObjects& objects, bool serviceButtons, const QFont& font,
                         QWidget* parent)
    : CSettingsPage(kTemplateId, font, parent), objects_(objects) {
  // The controls have to exist before the lines below look them up by id.
  CreateControls(kControls);
  for (int id : {kLoopBack, kReset, k96kHz}) Control(id)->setVisible(serviceButtons);
  connect(Control<QPushButton>(kBrowse), &QPushButton::clicked, this, &CUpdatePage::Browse);
  connect(Control<QPushButton>(kEvaluate), &QPushButton::clicked, this, &CUpdatePage::EvaluateFile);
  // The service buttons hand over the page itself, so that the service code can show its results
  // through the view methods.
  connect(Control<QPushButton>(kLoopBack), &QPushButton::clicked, this,
          [this] { RunServiceButton(ServiceButton::kLoopBack, *this, objects_); });
  connect(Control<QPushButton>(k96kHz), &QPushButton::clicked, this,
          [this] { RunServiceButton(ServiceButton::k96kHz, *this, objects_); });
  connect(Control<QPushButton>(kReset), &QPushButton::clicked, this,
          [this] { RunServiceButton(ServiceButton::kReset, *this, objects_); });
  connect(Control<QPushButton>(kUpdateLog), &QPushButton::clicked, this,
          &CUpdatePage::ShowUpdateLog);
  // The file edit is filled first, because EvaluateFile reads the path from there and not from the
  // settings.
  ShowSettings();
  EvaluateFile();
}

void CUpdatePage::ShowSettings() {
  const CSettings& settings = objects_.Settings();
  ShowVersion(settings.Version, settings.VersionDate);
  SetLastUpdate(settings.LastUpdate);
  Control<QLineEdit>(kFile)->setText(FromStd(settings.UpdateFile));
}

void CUpdatePage::EvaluateFile() {
  const CSettings& settings = objects_.Settings();
  // The path is the one in the edit, which may not be applied yet, while controller and version
  // come from the live settings.
  SetStatusText(EvaluateUpdateFile(UpdateFilePath(), {settings.Controller, settings.Version}));
}

void CUpdatePage::Browse() {
  const std::string current = UpdateFilePath();
  // A path that names no place here opens the dialog without a file.
  QFileDialog dialog(this, QString(), current.empty() ? QString() : FromStd(current));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(NameFilters(Text(S::kUpdateFileFilter)));
  dialog.setDefaultSuffix(QStringLiteral("dat"));
  if (!current.empty()) dialog.selectFile(FromStd(current));
  // A cancelled dialog leaves the edit and the information text untouched.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Only the edit changes here; the settings take the new path in Apply.
  Control<QLineEdit>(kFile)->setText(dialog.selectedFiles().front());
  EvaluateFile();
}

bool CUpdatePage::CanLeave() {
  // The stored path has to be back in the edit before the evaluation, or the information text
  // would describe the discarded file. The page does not object to being left.
  ShowSettings();
  EvaluateFile();
  return true;
}

bool CUpdatePage::Apply() {
  CSettings& settings = objects_.Settings();
  settings.UpdateFile = ToStd(Control<QLineEdit>(kFile)->text());
  // SetLastUpdate writes only to the label, so the date is read back from there. ShowSettings
  // overwrites the label, which means a date not yet applied is lost when it runs.
  settings.LastUpdate = ToStd(Control<QLabel>(kLastUpdate)->text());
  return true;
}

bool CUpdatePage::Transmit() {
  // KeepPainting works only while this flag is set, so it is raised before the first step can
  // report and lowered after the last.
  updating_ = true;
  const bool done = RunFirmwareUpdate(*this, objects_);
  updating_ = false;
  return done;
}

void CUpdatePage::ShowUpdateLog() {
  // The log is read anew at each opening, so it includes an update made since the page was
  // created.
  CUpdateLogDlg dialog(UpdateLog(UpdateLog::DefaultPath()).Text(), this);
  dialog.exec();
}

// The windows keep painting while an update sends its records one after the
// other without waiting in between.
void CUpdatePage::KeepPainting() {
  // SetStatusText also runs outside an update, for instance from the constructor through
  // EvaluateFile. The extra painting is not wanted there.
  if (!updating_) return;
  // The timer is invalid until its first start, so the first report paints at once. Reports at 0,
  // 10, 30 and 45 ms paint at 0 and 45.
  if (!paintTimer_.isValid() || paintTimer_.elapsed() >= kPaintIntervalMs) {
    // Restarting before the pass measures the interval from start to start. The time a pass takes
    // counts towards it.
    paintTimer_.start();
    // A pass that is already running is not entered a second time.
    if (!PaintPump::Running()) PaintPump::Run();
  }
}

std::string CUpdatePage::UpdateFilePath() const {
  // The text of the edit goes through LocalPath, so the result can differ from what the user sees.
  // Browse treats an empty result as no usable place.
  return objects_.LocalPath(ToStd(Control<QLineEdit>(kFile)->text()));
}

void CUpdatePage::SetStatusText(const std::string& text) {
  auto* information = Control<QLabel>(kInformation);
  information->setText(FromStd(text));
  // repaint() draws immediately, where update() would wait for the event loop and could show the
  // step only after the work that follows.
  information->repaint();
  KeepPainting();
}

void CUpdatePage::SetProgress(int percent) {
  auto* bar = Control<QProgressBar>(kProgress);
  bar->setValue(percent);
  bar->repaint();
  KeepPainting();
}

void CUpdatePage::ShowVersion(const std::string& version, const std::string& versionDate) {
  // Only the labels change; the settings behind them are left to the caller.
  Control<QLabel>(kVersion)->setText(FromStd(version));
  Control<QLabel>(kVersionDate)->setText(FromStd(versionDate));
  Control(kVersion)->repaint();
  Control(kVersionDate)->repaint();
}

void CUpdatePage::SetLastUpdate(const std::string& text) {
  Control<QLabel>(kLastUpdate)->setText(FromStd(text));
}

}  // namespace lumo
