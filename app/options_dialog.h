#pragma once
// TOptionsDialog ("ZURN_PROPERTIES"): scan mode, file mask, report file and
// kind, sound check box. OK stores each value as it reads it, checks the mask
// and the report path, opens the report and saves the settings.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "scan/scan_session.h"

class QAbstractButton;
class QLineEdit;

namespace zurn {

enum OptionsControl : int {
  kIdScanOnly = 201,
  kIdScanAsk = 202,
  kIdScanRemove = 203,
  kIdMaskBox = 205,
  kIdReportCheck = 206,
  kIdReportPathBox = 207,
  kIdFullReport = 208,
  kIdDefaultMasks = 212,
  kIdOwnMask = 213,
  kIdOnlyViruses = 215,
  kIdSoundEffects = 218,
  kIdView = 219,
  kIdOk = 1,
  kIdCancel = 2,
};

inline constexpr const char* kInvalidMaskText =
    "The filename mask is invalid.\n You can write only one filename mask.";
inline constexpr const char* kInvalidReportPathText =
    "The path for report file\n or/and filename is invalid.";
inline constexpr const char* kReportOpenFailedText = "Impossible to open report file.";
inline constexpr const char* kSettingsSaveFailedText = "Impossible to save settings file.";
inline constexpr const char* kNoViewerText =
    "No program to show the report was found.\n"
    "Install a text editor (for example the package mousepad, gedit or kate)\n"
    "or xdg-utils with a default application for text files.";

// The program and arguments that show a report in a desktop text editor.
struct EditorLaunch {
  QString program;
  QStringList arguments;
};

// An existing file opens in the desktop's default application for it
// ("xdg-open"); a missing file, or none, goes to the first desktop text editor
// found on the PATH, with the path as its only argument when there is one.
// `findProgram` gives a program's full path, or "" when it is not installed.
std::optional<EditorLaunch> ResolveEditor(const std::string& hostPath, bool fileExists,
                                          const std::function<QString(const QString&)>& findProgram);

class TOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  TOptionsDialog(ScanSession& session, QWidget* parent);

  QWidget* control(int id) const;
  QAbstractButton* button(int id) const;
  QLineEdit* edit(int id) const;

  // The OK and View commands, as their buttons run them.
  void Ok();
  void View();
  // Cancel: everything back as the dialog found it.
  void reject() override;

 protected:
  // Tests replace the message box and the start of another program.
  virtual void ShowError(const QString& text);
  virtual bool StartProgram(const QString& program, const QStringList& arguments);
  // A program's full path on the PATH, or "".
  virtual QString FindProgram(const QString& name) const;

 private:
  void Add(int id, QWidget* widget);

  ScanSession& session_;
  std::map<int, QWidget*> controls_;
  ScanOptions openedWith_;
  std::string lastOpenedAtStart_;
  bool reportWasOpen_ = false;
};

}  // namespace zurn
