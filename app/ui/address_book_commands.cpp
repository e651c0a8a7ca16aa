/*
 * Carries out the address book commands of the main window: new, edit, mark, search, reorganise,
 * open, import, export, print and dial. The list rows carry one number, itemData, which is a
 * record number when positive and a speed dial slot when negative; the commands read it from the
 * selection and then work on the address table, the speed dial directory or both. Afterwards the
 * list model is told to follow the changed record or the speed dials, or is filled anew when
 * record numbers may have changed. Changes to the directory go through UpdateSpeedDials, which
 * sends them to the device and saves the file.
 */
#include "app/ui/address_book_commands.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTreeView>
#include <ctime>

#include "addressbook/address_exchange.h"
#include "addressbook/address_record.h"
#include "addressbook/address_table.h"
#include "addressbook/speed_dial_directory.h"
#include "app/app_registry_keys.h"
#include "app/ui/address_dialog.h"
#include "app/ui/address_list_model.h"
#include "app/ui/address_rename_delegate.h"
#include "app/ui/address_search_dialog.h"
#include "app/ui/main_dialog.h"
#include "app/ui/qt_text.h"
#include "app/ui/speed_dial_printout.h"
#include "ui_port/message_codes.h"
#include "ui_port/program_ui.h"

namespace lumo {

namespace {

constexpr const char* kComModes = "Com-Modes";
constexpr int kStorePermanently = 1;

// "Text (*.x)|*.x|Other (*.y)|*.y||" as the filter list of Qt's file dialog.
QString QtFilter(StringId filter) {
  // The parts alternate between a label and its pattern, so every second one is taken: the example
  // gives "Text (*.x);;Other (*.y)". The labels must contain the pattern in brackets, because Qt
  // reads it from there. Skipping empty parts drops the closing "||".
  const QStringList parts = Text(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList names;
  for (int i = 0; i < parts.size(); i += 2) names << parts[i];
  return names.join(QStringLiteral(";;"));
}

// Fills the placeholders from left to right, whichever kind comes first, so numbers are passed as
// text as well. "%d: %s" with {"7", "Ana"} becomes "7: Ana". The order of the values must match
// the order of the placeholders in the string resource; values beyond the last placeholder are
// dropped.
QString Filled(QString format, const QStringList& values) {
  for (const QString& value : values) {
    const qsizetype d = format.indexOf(QStringLiteral("%d"));
    const qsizetype s = format.indexOf(QStringLiteral("%s"));
    const qsizetype at = d < 0 ? s : (s < 0 ? d : std::min(d, s));
    if (at < 0) break;
    format.replace(at, 2, value);
  }
  return format;
}

// The first refusals of an import, one line each with the entry's line in
// the file and the reason.
QString RefusalLines(const std::vector<AddressImport::RefusedEntry>& refused) {
  // Keeps the message box to a readable height. With 13 refusals, ten lines are shown and an
  // eleventh says that 3 more were refused.
  constexpr std::size_t kShown = 10;
  using Refusal = AddressImport::Refusal;
  auto reason = [](Refusal refusal) {
    switch (refusal) {
      case Refusal::kFieldCut:
        return Text(StringId::kImportFieldCut);
      case Refusal::kDesignationTaken:
        return Text(StringId::kImportDesignationTaken);
      case Refusal::kNoDesignation:
        return Text(StringId::kImportNoDesignation);
      case Refusal::kMalformed:
        return Text(StringId::kImportMalformed);
      case Refusal::kUnsupportedVersion:
        return Text(StringId::kImportUnsupportedVersion);
      // Leaves the switch for the return below it, which also gives the lambda a result for a
      // value outside the enumeration.
      case Refusal::kStoreFailed:
        break;
    }
    return Text(StringId::kImportStoreFailed);
  };
  QStringList lines;
  for (std::size_t i = 0; i < refused.size() && i < kShown; ++i) {
    const AddressImport::RefusedEntry& entry = refused[i];
    lines << Filled(
        Text(StringId::kImportRefusedLine),
        {QString::number(entry.line), FromStd(entry.designation), reason(entry.reason)});
  }
  if (refused.size() > kShown) {
    lines << Filled(Text(StringId::kImportMoreRefused), {QString::number(refused.size() - kShown)});
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

AddressBookCommands::AddressBookCommands(CMainDlg& window)
    : QObject(&window),
      window_(window),
      model_(
          new AddressListModel(window.Objects().Addresses(), window.Objects().SpeedDials(), this)) {
  // The model must be set before ConnectList runs: setModel gives the view a new selection model,
  // and the selection signals are connected to that one. Setting another model later would leave
  // those connections behind on the old selection model.
  QTreeView* list = List();
  list->setModel(model_);
  ConnectList();
  InstallHandlers();
  window.SetAddressListFiller([this] { FillOrFollow(); });
}

QTreeView* AddressBookCommands::List() const {
  return window_.Control<QTreeView>(ControlId::kAddressList);
}

// Binds the commands to the methods. A button and its menu entry have separate command ids but
// share one method, so both must be listed here.
void AddressBookCommands::InstallHandlers() {
  struct Handler {
    CommandId command;
    void (AddressBookCommands::*run)();
  };
  const Handler handlers[] = {
      {CommandId::kNewAddressButton, &AddressBookCommands::NewAddress},
      {CommandId::kNewAddress, &AddressBookCommands::NewAddress},
      {CommandId::kEditAddressButton, &AddressBookCommands::EditAddress},
      {CommandId::kEditAddress, &AddressBookCommands::EditAddress},
      {CommandId::kDeleteMarkButton, &AddressBookCommands::ToggleDeleteMark},
      {CommandId::kDeleteMark, &AddressBookCommands::ToggleDeleteMark},
      {CommandId::kRemoveDeleteMark, &AddressBookCommands::RemoveDeleteMark},
      {CommandId::kSearchAddressButton, &AddressBookCommands::SearchAddress},
      {CommandId::kSearchAddress, &AddressBookCommands::SearchAddress},
      {CommandId::kReorganise, &AddressBookCommands::Reorganise},
      {CommandId::kOpenAddressFile, &AddressBookCommands::OpenAddressFile},
      {CommandId::kImport, &AddressBookCommands::Import},
      {CommandId::kExport, &AddressBookCommands::Export},
      {CommandId::kPrint, &AddressBookCommands::Print},
      {CommandId::kDialAddress, &AddressBookCommands::DialSelected},
  };
  for (const Handler& handler : handlers) {
    // The member pointer is copied into the lambda, because the handlers array is gone by the time
    // a command arrives.
    window_.SetCommandHandler(handler.command, [this, run = handler.run] { (this->*run)(); });
  }
}

void AddressBookCommands::ConnectList() {
  QTreeView* list = List();
  connect(list, &QTreeView::doubleClicked, this, [this] { DialSelected(); });
  auto* rename = new AddressRenameDelegate(list);
  list->setItemDelegate(rename);
  // The editor closes before the record is written and its row follows.
  connect(rename, &AddressRenameDelegate::RenameRequested, this, &AddressBookCommands::OnRenamed,
          Qt::QueuedConnection);
  // Both signals are needed: Selected looks at the current row and at whether it is selected, and
  // either of the two can change without the other.
  connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &AddressBookCommands::OnSelectionChanged);
  connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &AddressBookCommands::OnSelectionChanged);
  // With sorting enabled the view would sort by itself and reverse the order on a second click.
  // Turned off, the header has to be made clickable explicitly, or sectionClicked would not be
  // sent.
  list->setSortingEnabled(false);  // the model sorts, always ascending
  list->header()->setSectionsClickable(true);
  connect(list->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { model_->sort(column); });
}

// The main window calls this through the filler set in the constructor. The first call builds the
// whole list; later calls only bring the speed dials up to date, so the address rows need not be
// read again. OpenAddressFile sets filled_ as well, since it has filled the list itself.
void AddressBookCommands::FillOrFollow() {
  if (filled_) {
    model_->FollowSpeedDials();
    return;
  }
  model_->Fill();
  filled_ = true;
}

// Returns the names of the values stored under the key, not their contents. They are read again
// for each address dialog.
std::vector<std::string> AddressBookCommands::TerminalModes() const {
  AppRegistryKeys keys(window_.Objects().Registry().Store());
  return keys.StringValueNames(AppRegistryKeys::kLocalMachine, kComModes);
}

// Gives the itemData of the selected row, or false with itemData untouched. Record numbers start
// at 1; slot n is stored as -1 - n, so slot 0 is -1 and slot 2 is -3. The shift by one keeps slot
// 0 apart from the value 0.
bool AddressBookCommands::Selected(long& itemData) const {
  QTreeView* list = List();
  const QModelIndex current = list->currentIndex();
  // A view can have a current row that is not selected, for instance after the selection was
  // cleared; such a row must not be edited or deleted.
  if (!current.isValid() || !list->selectionModel()->isRowSelected(current.row(), QModelIndex()))
    return false;
  itemData = model_->Row(current.row()).itemData;
  return true;
}

// Makes the row with this itemData current, selects it and scrolls to it. When the list has no
// such row, the present selection stays.
void AddressBookCommands::Select(long itemData) {
  const int row = model_->RowOf(itemData);
  if (row < 0) return;
  QTreeView* list = List();
  const QModelIndex index = model_->index(row, 0);
  // The whole row is selected, not just the cell in column 0, because Selected asks isRowSelected,
  // which wants all columns.
  list->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list->scrollTo(index);
}

// The record and the slot go in with the values to show and hold the user's values afterwards.
// They count only when this returns true. A slot of -1 means no speed dial.
bool AddressBookCommands::RunAddressDialog(AddressRecord& record, int& slot) {
  AddressDialog dialog(record, window_.Objects().SpeedDials(), slot, TerminalModes(), &window_);
  return dialog.exec() == QDialog::Accepted;
}

// Turns the result of Append or Write into a yes or no and tells the user about the two known
// failures. Callers use it for both purposes, so a store that passes it by fails silently.
bool AddressBookCommands::Stored(int result) {
  if (result == AddressTable::kDesignationExists) {
    ShowMessage(MessageId::kAddressExists, Tone::kWarning, ButtonSet::kOk);
  } else if (result == AddressTable::kStoreFailed) {
    ShowMessage(MessageId::kAddressBookNotSaved, Tone::kError, ButtonSet::kOk);
  }
  return result == AddressTable::kStored;
}

// Sends the whole directory block, not just the changed slot, then has the device store it. It
// must run after the directory was changed, since GetBlock takes the state at the time of the
// call.
void AddressBookCommands::UpdateSpeedDials() {
  MainObjects& objects = window_.Objects();
  ShowProgress(ProgressTextId::kSendingSpeedDials, 33);
  objects.Link().WriteSpeedDials(objects.SpeedDials().GetBlock());
  ShowProgress(ProgressTextId::kStoringPermanently, 66);
  objects.Link().StoreConfiguration(kStorePermanently);
  ShowProgress(kProgressClose, 100);
  // The file holds the change at once, not only from the program's end.
  objects.SpeedDials().Save();
}

void AddressBookCommands::NewAddress() {
  AddressTable& table = window_.Objects().Addresses();
  SpeedDialDirectory& speedDials = window_.Objects().SpeedDials();
  AddressRecord record;
  int slot = -1;
  if (!RunAddressDialog(record, slot)) return;
  // Stays 0 unless a record was really appended. A dialog closed without a designation can still
  // set a speed dial, and so can one whose record was refused; the list then follows the speed
  // dials only.
  long recno = 0;
  if (!record[AddressRecord::kDesignation].empty() && Stored(table.Append(record))) {
    recno = table.RecordCount();  // appended as the last record
  }
  if (slot >= 0) {
    speedDials.SetNumber(slot, record[AddressRecord::kTelephone]);
    UpdateSpeedDials();
  }
  if (recno > 0) {
    model_->FollowRecord(recno);
    Select(recno);
  } else {
    model_->FollowSpeedDials();
  }
}

void AddressBookCommands::EditAddress() {
  AddressTable& table = window_.Objects().Addresses();
  SpeedDialDirectory& speedDials = window_.Objects().SpeedDials();
  long data = 0;
  if (!Selected(data)) return;
  AddressRecord record;
  int slot = -1;
  if (data < 0) {
    // Undoes the coding of the slot: -3 gives slot 2. The record stays empty here, as a speed dial
    // row has no address behind it.
    slot = static_cast<int>(-1 - data);
  } else {
    if (!table.Read(data, record)) {
      ShowMessage(MessageId::kAddressNotEditable, Tone::kError, ButtonSet::kOk);
      return;
    }
    const std::string& telephone = record[AddressRecord::kTelephone];
    // A record without a telephone number has no speed dial, so the directory is not searched for
    // an empty text.
    slot = telephone.empty() ? -1 : speedDials.FindSlot(telephone);
    // A marked address keeps only its speed dial: that is what is edited.
    if (table.IsDeleted(data) && slot >= 0) {
      record.Clear();
      record[AddressRecord::kTelephone] = speedDials.GetNumber(slot);
    }
  }
  // The dialog overwrites slot, and the old one is needed to tell whether the speed dial was moved
  // or removed.
  const int oldSlot = slot;
  if (!RunAddressDialog(record, slot)) return;
  long recno = data;
  // The designation decides what happens to the record: with one, an existing record is rewritten
  // and a speed dial row gains a new record; without one, an existing record is marked deleted and
  // a speed dial row stays as it is.
  if (!record[AddressRecord::kDesignation].empty()) {
    if (data >= 0) {
      Stored(table.Write(data, record));
    } else if (Stored(table.Append(record))) {
      recno = table.RecordCount();
    }
  } else if (data >= 0) {
    table.Delete(data);
  }
  if (slot < 0) {
    if (oldSlot >= 0) speedDials.ClearSlot(oldSlot);
  } else {
    // Moving a speed dial from slot 2 to slot 5 clears 2 and fills 5. With an unchanged slot only
    // the number is set again, which also takes over an edited telephone number.
    if (oldSlot >= 0 && oldSlot != slot) speedDials.ClearSlot(oldSlot);
    speedDials.SetNumber(slot, record[AddressRecord::kTelephone]);
  }
  // For a speed dial row recno is still the negative itemData unless a record was appended, so
  // only a real record number gets here.
  if (recno > 0) {
    model_->FollowRecord(recno);
  } else {
    model_->FollowSpeedDials();
  }
  UpdateSpeedDials();
  // A row without a record is found by its slot, coded as in Selected: slot 5 gives -6. The slot
  // may differ from the one the edit began with, so data cannot be used here.
  Select(recno > 0 ? recno : -(slot + 1));
}

void AddressBookCommands::ToggleDeleteMark() {
  AddressTable& table = window_.Objects().Addresses();
  SpeedDialDirectory& speedDials = window_.Objects().SpeedDials();
  // Done before the first return, so that a click without a selection, or one answered with No,
  // does not leave the button pressed.
  window_.Control<QPushButton>(ControlId::kDeleteMark)->setChecked(false);
  long data = 0;
  if (!Selected(data)) return;
  if (data < 0) {
    if (ShowMessage(MessageId::kDeleteSpeedDial, Tone::kQuestion, ButtonSet::kYesNo) !=
        MessageResult::kYes)
      return;
    speedDials.ClearSlot(static_cast<int>(-data - 1));
  } else if (!table.IsDeleted(data)) {
    if (ShowMessage(MessageId::kMarkAddressDeleted, Tone::kQuestion, ButtonSet::kYesNo) !=
        MessageResult::kYes)
      return;
    AddressRecord record;
    // The speed dial with the record's number goes along with the mark. The record is read before
    // Delete, while its telephone number is still needed for the lookup.
    if (table.Read(data, record)) {
      const int slot = speedDials.FindSlot(record[AddressRecord::kTelephone]);
      if (slot >= 0) speedDials.ClearSlot(slot);
    }
    table.Delete(data);
  } else {
    table.Undelete(data);  // the speed dial cleared with the mark stays cleared
  }
  if (data > 0) {
    model_->FollowRecord(data);
  } else {
    model_->FollowSpeedDials();
  }
  UpdateSpeedDials();
}

void AddressBookCommands::RemoveDeleteMark() {
  AddressTable& table = window_.Objects().Addresses();
  long data = 0;
  // Unlike ToggleDeleteMark this acts only on a marked address and asks nothing. The directory
  // does not change, so nothing is sent to the device.
  if (!Selected(data) || data < 0 || !table.IsDeleted(data)) return;
  table.Undelete(data);
  model_->FollowRecord(data);
}

void AddressBookCommands::SearchAddress() {
  AddressSearchDialog dialog(&window_);
  if (dialog.exec() != QDialog::Accepted) return;
  const long recno = window_.Objects().Addresses().FindDesignation(ToStd(dialog.SearchText()));
  if (recno < 0) {
    ShowMessage(MessageId::kAddressNotFound, Tone::kNote, ButtonSet::kOk);
    return;
  }
  Select(recno);
}

void AddressBookCommands::Reorganise() {
  if (ShowMessage(MessageId::kReorganiseAddressBook, Tone::kQuestion, ButtonSet::kYesNo) !=
      MessageResult::kYes)
    return;
  UpdateSpeedDials();
  window_.Objects().Addresses().Pack();
  window_.Control<QPushButton>(ControlId::kDeleteMark)->setChecked(false);
  // Rows hold record numbers as itemData, so following a single record is not enough after Pack; a
  // number kept from before must not be used either.
  model_->Fill();  // the record numbers changed
}

QString AddressBookCommands::ChooseFile(FileChoice choice) {
  // A chooser that has been set replaces the file dialogs altogether. Like them it returns an
  // empty path for a cancelled choice, which the callers take as a request to do nothing.
  if (chooseFile_) return chooseFile_(choice);
  // The address book's folder, and the home folder for files of other programs.
  const QString bookFolder =
      QFileInfo(FromStd(window_.Objects().Addresses().Path())).absolutePath();
  switch (choice) {
    case FileChoice::kOpenAddressBook: {
      QFileDialog dialog(&window_, QString(), bookFolder, QtFilter(StringId::kAddressFileFilter));
      dialog.setFileMode(QFileDialog::ExistingFile);
      dialog.setDefaultSuffix(QStringLiteral("dbf"));
      dialog.setOption(QFileDialog::ReadOnly, false);
      return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    case FileChoice::kImport:
      return QFileDialog::getOpenFileName(&window_, QString(), QDir::homePath(),
                                          QtFilter(StringId::kImportFileFilter));
    case FileChoice::kExport: {
      QFileDialog dialog(&window_, QString(), QDir::homePath(),
                         QtFilter(StringId::kExchangeFileFilter));
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setDefaultSuffix(QStringLiteral("vcf"));
      // The dialog adds the default suffix to a name typed without one, so the suffix has to
      // change with the chosen filter: "list" becomes list.csv under the CSV filter and list.vcf
      // otherwise.
      connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QStringLiteral("*.csv")) ? QStringLiteral("csv")
                                                                         : QStringLiteral("vcf"));
      });
      return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
  }
  return {};
}

void AddressBookCommands::OpenAddressFile() {
  const QString path = ChooseFile(FileChoice::kOpenAddressBook);
  if (path.isEmpty()) return;
  MainObjects& objects = window_.Objects();
  AddressTable& table = objects.Addresses();
  // The old book is closed before the new one is opened, as there is only one table object, shared
  // with the list model.
  if (table.IsOpen()) table.Close();
  if (!table.Open(ToStd(path))) {
    // The list stays as it was; the table stays closed.
    ShowMessage(MessageId::kAddressBookNotOpened, Tone::kError, ButtonSet::kOk);
    return;
  }
  table.SetAreaCode(objects.Settings().StdDialling);
  model_->Fill();
  filled_ = true;
  // Set last, so that a file that could not be opened does not replace the path the next start
  // will use.
  objects.Settings().AddressFile = ToStd(path);
}

void AddressBookCommands::Import() {
  const QString path = ChooseFile(FileChoice::kImport);
  if (path.isEmpty()) return;
  AddressTable& table = window_.Objects().Addresses();
  if (!table.IsOpen()) {
    ShowMessage(MessageId::kAddressBookNotOpened, Tone::kError, ButtonSet::kOk);
    return;
  }
  const AddressExchange::ImportResult result = AddressExchange::Import(table, ToStd(path));
  // A failure here concerns the import as a whole. Single entries that were refused do not count
  // as one: they are listed below, under the message that reports success.
  if (result.failure != AddressExchange::Failure::kNone) {
    ShowMessageText(LoadString(MessageId::kAddressesNotImported),
                    ToStd(Filled(ExplanationText(MessageId::kAddressesNotImported), {path})),
                    Tone::kError, ButtonSet::kOk);
    return;
  }
  model_->Fill();
  const AddressImport::Counts& counts = result.counts;
  // The order added, skipped, refused must match the placeholders of the explanation text; Filled
  // does not know which is which.
  QString explanation = Filled(ExplanationText(MessageId::kAddressesImported),
                               {QString::number(counts.added), QString::number(counts.skipped),
                                QString::number(counts.refused)});
  if (!result.refused.empty()) explanation += QStringLiteral("\n\n") + RefusalLines(result.refused);
  ShowMessageText(LoadString(MessageId::kAddressesImported), ToStd(explanation), Tone::kInformation,
                  ButtonSet::kOk);
}

void AddressBookCommands::Export() {
  QString path = ChooseFile(FileChoice::kExport);
  if (path.isEmpty()) return;
  if (!AddressExchange::FormatOf(ToStd(path))) path += QStringLiteral(".vcf");
  const AddressExchange::ExportResult result =
      AddressExchange::Export(window_.Objects().Addresses(), ToStd(path));
  if (result.failure != AddressExchange::Failure::kNone) {
    ShowMessageText(LoadString(MessageId::kAddressesNotExported),
                    ToStd(Filled(ExplanationText(MessageId::kAddressesNotExported), {path})),
                    Tone::kError, ButtonSet::kOk);
    return;
  }
  ShowMessageText(LoadString(MessageId::kAddressesExported),
                  ToStd(Filled(ExplanationText(MessageId::kAddressesExported),
                               {QString::number(result.exported), path})),
                  Tone::kSuccess, ButtonSet::kOk);
}

void AddressBookCommands::Print() {
  MainObjects& objects = window_.Objects();
  // Checked before a printer is chosen, so the user is not taken through the print dialog for
  // nothing.
  if (objects.Addresses().RecordCount() == 0) {
    ShowMessage(MessageId::kAddressBookEmpty, Tone::kInformation, ButtonSet::kOk);
    return;
  }
  QPrinter printer;
  printer.setDocName(Text(StringId::kSpeedDialPrintTitle));
  // The lambda is called on the spot, but only when no printer chooser was set; otherwise the
  // dialog is never created.
  const bool chosen = choosePrinter_ ? choosePrinter_(printer) : [&] {
    QPrintDialog dialog(&printer, &window_);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!chosen) return;
  ShowProgress(ProgressTextId::kPrintingSpeedDials, 50);
  const bool printed = SpeedDialPrintout(objects.Addresses(), objects.SpeedDials())
                           .Print(printer, std::time(nullptr));
  // Closed before the error message, so the progress does not stay behind it while the user reads.
  ShowProgress(kProgressClose, 100);
  if (!printed) ShowMessage(MessageId::kSpeedDialsNotPrinted, Tone::kError, ButtonSet::kOk);
}

// An address row dials the telephone number of its record, a speed dial row
// its directory entry, through the number field and the dial button.
void AddressBookCommands::DialSelected() {
  long data = 0;
  if (!Selected(data)) return;
  std::string number;
  if (data >= 0) {
    AddressRecord record;
    // A record that cannot be read ends the command without a message, and the number field keeps
    // its text.
    if (!window_.Objects().Addresses().Read(data, record)) return;
    number = record[AddressRecord::kTelephone];
    if (number.empty()) {
      ShowMessage(MessageId::kAddressWithoutNumber, Tone::kWarning, ButtonSet::kOk);
      return;
    }
  } else {
    number = window_.Objects().SpeedDials().GetNumber(static_cast<int>(-data - 1));
  }
  // The field must be filled before the command runs, because the dial command is given no number
  // of its own.
  window_.Control<QLineEdit>(ControlId::kNumberField)->setText(FromStd(number));
  window_.OnCommand(CommandId::kDial);
}

// The edited label becomes the designation of the record; its row follows.
void AddressBookCommands::OnRenamed(qlonglong itemData, const QString& text) {
  const long recno = static_cast<long>(itemData);
  if (recno < 0) return;  // a speed dial without an address
  AddressTable& table = window_.Objects().Addresses();
  AddressRecord record;
  // The record is read afresh, since the signal brings only the new label; the other fields have
  // to be written back unchanged.
  if (!table.Read(recno, record)) return;
  record[AddressRecord::kDesignation] = ToStd(text);
  Stored(table.Write(recno, record));
  // Runs after a refused write as well, so that the row is matched against the table in either
  // case.
  model_->FollowRecord(recno);
}

// The delete-mark button follows the selected address. It keeps its state
// without a selection, for a speed dial row, and for a marked address that
// has a speed dial.
void AddressBookCommands::OnSelectionChanged() {
  long data = 0;
  if (!Selected(data) || data < 0) return;
  const int row = model_->RowOf(data);
  const bool deleted = window_.Objects().Addresses().IsDeleted(data) != 0;
  // Such an address can still be edited through its speed dial, as EditAddress does, so its mark
  // is not shown on the button.
  if (deleted && row >= 0 && model_->Row(row).speedDial >= 0) return;
  window_.Control<QPushButton>(ControlId::kDeleteMark)->setChecked(deleted);
}

}  // namespace lumo
