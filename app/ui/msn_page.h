#pragma once

#include <QHash>

#include "app/ui/settings_page.h"
#include "settings/configuration_view.h"
#include "settings/msn_page_model.h"

class QCheckBox;

namespace lumo {

class ConfigTransfer;

// The tab "MSNs" (template 407): for each extension the three MSN rows with
// their incoming and outgoing marks and the features (external line, call
// waiting suppression, group call, CLIP, CLIR, and COLP and COLR, which are
// hidden but pass through the page unchanged). The controls mirror an
// MsnPageModel: every edit, focus change, double click and toggle goes to the
// model, which keeps the rows consistent, and the marks are set from it.
//
// The rules that run when a mark box gets or loses the focus run for the
// focus a mouse click moves; a box reached with Tab runs them when the space
// bar toggles it, so that passing through the page changes no mark.
class CMsnPage : public CSettingsPage, public ConfigurationView {
  Q_OBJECT

 public:
  CMsnPage(CSettings& settings, ConfigTransfer& transfer, const QFont& font, QWidget* parent);

  bool FactorySettings() override;
  bool Load() override;
  bool Apply() override;
  bool Transmit() override;

  // ConfigurationView: the extension group.
  void ShowConfiguration(const CSettings& settings) override;
  void WriteConfiguration(CSettings& settings) override;

  const MsnPageModel& Model() const { return model_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct MarkBox {
    int extension;
    int row;
    bool outgoing;
  };
  void ConnectRows();
  void Activated(const MarkBox& box);
  void ShowMarks(int extension);
  QCheckBox* Mark(int extension, int row, bool outgoing) const;

  CSettings& settings_;
  ConfigTransfer& transfer_;
  MsnPageModel model_;
  QHash<const QObject*, MarkBox> markBoxes_;
  bool showing_ = false;
};

}  // namespace lumo
