#pragma once
// TResultList: the result lines of a scan, appended and never sorted; a tab in
// a line is a column stop. Its keys lead back from the results to idle.

#include <QListWidget>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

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

// A line that runs past `width` with its first piece (the path) shortened in
// the middle ("C:\\DOCS\\...\\LETTER.DOC") so that what follows it, the outcome,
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

class TResultList : public QListWidget {
  Q_OBJECT
 public:
  TResultList(TScanWindow& window, QWidget* parent);

  // Width of a column: eight average characters of the list's font.
  int TabWidth() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TScanWindow& window_;
};

}  // namespace zurn
