#pragma once
// TResultList: the result lines of a scan, appended and never sorted; a tab in
// a line is a column stop. Its keys lead back from the results to idle.

#include <QListWidget>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

#include "app/folder_opener.h"

namespace zurn {

class TScanWindow;

struct TabbedSegment {
  QString text;
  int x = 0;  // offset from the start of the line
};

// Splits a line at its tabs; each piece after a tab starts at the next multiple
// of tabWidth beyond the end of the text before it.
std::vector<TabbedSegment> SplitAtTabStops(const QString& line, int tabWidth,
                                           const std::function<int(const QString&)>& measure);

// A line that runs past `width` with its first piece (the path) shortened
// behind its drive ("C:\\...S\\LETTER.DOC") so that what follows it, the outcome,
// still ends inside; a line that fits, or one whose outcome alone is too
// wide, comes back as it was.
QString FitLineToWidth(const QString& line, int width, int tabWidth,
                       const std::function<int(const QString&)>& measure);

// Draws list lines with their tabs as column stops.
class TabStopDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // The whole line as the tool tip: the list may show it shortened.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
};

// The item data that holds the host path (bytes) of the file a line is about.
inline constexpr int kHostPathRole = Qt::UserRole + 1;

class TResultList : public QListWidget {
  Q_OBJECT
 public:
  TResultList(TScanWindow& window, QWidget* parent);

  // Width of a column: eight average characters of the list's font.
  int TabWidth() const;

  // A line, with the host path of its file ("" for lines about no file).
  void AddLine(const QString& text, const std::string& hostPath);
  void SetHostPath(int row, const std::string& hostPath);
  std::string HostPath(int row) const;
  // The tool tip of a line: the line, and under it the whole path of its file.
  QString ToolTip(int row) const;

  // What a line's file offers: its folder opened in the file manager, its
  // path copied. Both do nothing for a line about no file.
  void OpenFolderOf(int row);
  void CopyPathOf(int row);
  // The context menu of a line, at a position in the list's viewport.
  QMenu* MakeContextMenu(int row);

  // Starts xdg-open; tests replace it.
  ProgramLauncher launcher = LaunchDetached;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TScanWindow& window_;
};

}  // namespace zurn
