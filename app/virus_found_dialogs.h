#pragma once
// The three questions of a found virus. Each shows the file name and the virus
// text and closes only through its answer buttons: Esc and the close box do
// nothing. Given the file's host path, the name's tool tip is that whole
// path, and the question of a scan shows the folder on a line of its own. The
// two quiet-mode ones have no owner and stay in front of every other window.

#include <QDialog>

#include "scan/scan_window.h"

class QPushButton;

namespace zurn {

struct DialogBaseUnits;

// Control ids of the templates.
enum VirusDialogControl : int {
  kIdYes = 301,
  kIdNo = 302,
  kIdYesToAll = 303,
  kIdNoToAll = 304,
  kIdFileName = 305,
  kIdVirusText = 306,
  kIdFolder = 307,  // our own: the folder of the file
};

class VirusQuestionDialog : public QDialog {
  Q_OBJECT
 public:
  DialogAnswer answer() const { return answer_; }
  bool answered() const { return answered_; }
  // The control of a template id (buttons and the two edit boxes).
  QWidget* control(int id) const;

  void reject() override {}  // Esc answers nothing

 protected:
  explicit VirusQuestionDialog(QWidget* parent);
  void closeEvent(QCloseEvent* event) override;  // neither does the close box

  void AddLabel(const DialogBaseUnits& units, const QString& text, int x, int y, int w, int h);
  void AddEdit(const DialogBaseUnits& units, int id, const QString& text, bool framed, int x,
               int y, int w, int h);
  // The file name box: the whole name, or its two ends around "..." when it
  // is wider than the box.
  void AddFileNameEdit(const DialogBaseUnits& units, const QString& fileName, bool framed, int x,
                       int y, int w, int h);
  // The whole host path as the tool tip of the file name box.
  void SetHostPathTip(const QString& hostPath);
  QPushButton* AddAnswer(const DialogBaseUnits& units, int id, const QString& text,
                         DialogAnswer answer, int x, int y, int w, int h);
  void AddFrame(const DialogBaseUnits& units, int x, int y, int w, int h);

 private:
  DialogAnswer answer_ = DialogAnswer::No;
  bool answered_ = false;
};

// "VIRUSFOUND_DIALOG": Yes, No, Yes to All, No to All.
class TVirusFoundDialog : public VirusQuestionDialog {
  Q_OBJECT
 public:
  TVirusFoundDialog(const QString& fileName, const QString& virusText, QWidget* parent,
                    const QString& hostPath = {});
};

// "VIRUSFOUND_REMOVEDIALOG": quiet mode, remove the virus? Yes or No.
class TRemoveVirusDialog : public VirusQuestionDialog {
  Q_OBJECT
 public:
  TRemoveVirusDialog(const QString& fileName, const QString& virusText, const QString& hostPath = {});
};

// "VIRUSFOUND_DELETEDIALOG": quiet mode, delete the file? Yes or No.
class TDeleteFileDialog : public VirusQuestionDialog {
  Q_OBJECT
 public:
  TDeleteFileDialog(const QString& fileName, const QString& virusText, const QString& hostPath = {});
};

}  // namespace zurn
