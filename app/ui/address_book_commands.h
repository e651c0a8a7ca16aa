#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QPrinter;
class QTreeView;

namespace lumo {

class AddressListModel;
class AddressRecord;
class CMainDlg;

// The main window's address book: the address list (1022) as a model over
// the table, its buttons and the address book menu's commands: new, edit,
// delete mark, search, reorganise, open another file, import, export, print
// the speed dials, dial the selected address (also by a double click), and
// rename in place. Every command that changes a speed dial sends the whole
// directory to the telephone system and has it stored permanently.
class AddressBookCommands : public QObject {
  Q_OBJECT

 public:
  // Takes over the window's address list and the commands' handlers.
  explicit AddressBookCommands(CMainDlg& window);

  AddressListModel& Model() const { return *model_; }
  QTreeView* List() const;

  // What a file dialog asks for. Tests answer without a dialog.
  enum class FileChoice { kOpenAddressBook, kImport, kExport };
  using FileChooser = std::function<QString(FileChoice)>;
  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  // The system's print dialog; false: no printer chosen.
  using PrinterChooser = std::function<bool(QPrinter&)>;
  void SetPrinterChooser(PrinterChooser chooser) { choosePrinter_ = std::move(chooser); }

  // The terminal modes of the address dialog: the string values of the
  // program's key "Com-Modes" under HKEY_LOCAL_MACHINE.
  std::vector<std::string> TerminalModes() const;

  void NewAddress();
  void EditAddress();
  void ToggleDeleteMark();
  void RemoveDeleteMark();
  void SearchAddress();
  void Reorganise();
  void OpenAddressFile();
  void Import();
  void Export();
  void Print();
  void DialSelected();
  // The directory to the telephone system, stored there permanently (and in
  // its file).
  void UpdateSpeedDials();

 private:
  void InstallHandlers();
  void ConnectList();
  // The first fill makes the rows; later ones (after the speed dials were
  // read) follow the directory.
  void FillOrFollow();
  bool Selected(long& itemData) const;
  void Select(long itemData);
  bool RunAddressDialog(AddressRecord& record, int& slot);
  // 10161 or 10151 for the result of Append or Write; true when stored.
  bool Stored(int result);
  void OnRenamed(qlonglong itemData, const QString& text);
  void OnSelectionChanged();
  QString ChooseFile(FileChoice choice);

  CMainDlg& window_;
  AddressListModel* model_;
  bool filled_ = false;
  FileChooser chooseFile_;
  PrinterChooser choosePrinter_;
};

}  // namespace lumo
