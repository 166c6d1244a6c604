#pragma once
// Analyze > History...: the captures kept, newest last. Selecting one shows
// it in the main window; Page Up and Page Down step to the entry before and
// after; two selected entries can be compared; "Save all..." writes them as
// numbered capture files. Below the list: the condition that ends AUTO-REPT.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace ruva::analyzer {

class TForm1;
class THistoryKeeper;

class THistoryWindow : public QWidget {
  Q_OBJECT
 public:
  THistoryWindow(TForm1& f, THistoryKeeper& keeper);

  // Controls, by name (the tests reach them here).
  QTableView* List = nullptr;
  QSpinBox* Capacity = nullptr;
  QPushButton* SaveAll = nullptr;
  QPushButton* Compare = nullptr;
  QLabel* Status = nullptr;
  QComboBox* UntilKind = nullptr;  // the order of kUntilKinds
  QLineEdit* Pattern = nullptr;
  QCheckBox* ReportI2c = nullptr;
  QCheckBox* ReportLcd = nullptr;
  QCheckBox* ReportDecoders = nullptr;  // those chosen under "Protocol Decoder..."
  QSpinBox* Channel = nullptr;
  QSpinBox* MinSamples = nullptr;
  QLabel* UntilProblem = nullptr;

  // The entries of UntilKind.
  enum EUntil { None, Change, ReportMatch, Glitch, DeadLine };

  // Selects the entry at row (and so shows it); -1 clears the selection.
  void SelectRow(int row);
  int CurrentRow() const;
  void SaveAllClick();
  void CompareClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ApplyCondition();
  void SetStatus(const QString& text);
  void SelectionChanged();
  void Step(int by);

  TForm1& m_f;
  THistoryKeeper& m_keeper;
  bool m_selecting = false;  // a selection made by code shows nothing by itself
};

}  // namespace ruva::analyzer
