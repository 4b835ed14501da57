#pragma once
// The help viewer: shows "ZURN.HLP", our own HTML help file that lies next to
// the program. A missing file is reported in the viewer itself.

#include <QWidget>

class QTextBrowser;

namespace zurn {

inline constexpr const char* kHelpFileName = "ZURN.HLP";

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* owner);
  // Loads the help file afresh and shows it at its contents.
  void ShowContents();
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

}  // namespace zurn
