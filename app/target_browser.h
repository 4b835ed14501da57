#pragma once
// TTargetBrowser: the "Where to Scan" area of the main window. A path box and
// a list of the shown directory's subdirectories followed by the drives. It
// only chooses a path; every step works on a copy of the drive state, so the
// program's current drive and each drive's current directory never move.

#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/main_window_layout.h"
#include "platform/dos_services.h"

namespace zurn {

class TTargetBrowser;

inline constexpr int kIdWhereToScan = 175;
inline constexpr int kIdBrowserPathEdit = 4092;
inline constexpr int kIdBrowserDirList = 4095;
inline constexpr size_t kMaxBrowserPath = 254;  // what the path box holds

// The path box: typed letters become small letters; Tab and Enter move to the
// list, and losing the focus makes the browser check the typed path.
class TBrowserPathEdit : public QLineEdit {
  Q_OBJECT
 public:
  TBrowserPathEdit(TTargetBrowser& browser, QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TTargetBrowser& browser_;
};

// The directory and drive list: Enter and a double click open an entry.
class TBrowserDirList : public QListWidget {
  Q_OBJECT
 public:
  TBrowserDirList(TTargetBrowser& browser, QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TTargetBrowser& browser_;
};

class TTargetBrowser : public QWidget {
  Q_OBJECT
 public:
  // What the browser asks of the main window.
  struct Hooks {
    std::function<void()> focusStart;   // the Start button takes the focus
    std::function<void(int)> command;   // a command to the main window
    std::function<void()> focusAfterList;  // Tab from the folder list; unset: focusStart
  };

  // Shows the root of startDrive (0 = A).
  TTargetBrowser(const DosServices& dos, int startDrive, Hooks hooks, QWidget* parent);

  TBrowserPathEdit* pathEdit() const { return pathEdit_; }
  // Places the caption, the path box and the list at the main window's scale
  // and size.
  void ApplyScale(const MainWindowLayout& layout);
  TBrowserDirList* dirList() const { return dirList_; }

  // Opens the selected list entry: "[..]", a subdirectory or a drive.
  void OpenSelectedEntry();
  // Checks the path box after the user has changed it; a path that cannot be
  // entered is replaced by the shown one.
  void PathBoxLostFocus();
  // The path to scan: the shown folder, byte for byte, while the box shows
  // it; otherwise what was typed (UTF-8).
  std::string BoxPath() const;
  // Shows a host folder ("/home/a/docs") under its drive; false when it has
  // no drive path that the box can hold or it cannot be entered.
  bool ShowHostFolder(const std::string& hostPath);
  // Tab from the folder list.
  void FocusAfterList();

  // Alt+S and Alt+E from the path box and the list; false for other letters.
  bool HandleAltKey(const QKeyEvent& event, bool fromPathBox);
  void FocusStart();

  uint16_t mayClose = 0;
  uint16_t pathTyped = 0;
  int currentDrive = 2;
  std::string currentPath;  // the shown directory, "c:\work"
  std::string savedDir;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Enters a path on a copy of the drive state; the copy, or nullopt.
  std::optional<DosServices> Enter(int drive, const std::string& path) const;
  void ShowPath(const std::string& path);
  void FillList();

  const DosServices& dos_;
  Hooks hooks_;
  QWidget* caption_ = nullptr;
  TBrowserPathEdit* pathEdit_ = nullptr;
  TBrowserDirList* dirList_ = nullptr;
};

}  // namespace zurn
