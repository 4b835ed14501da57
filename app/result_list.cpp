/*
 * Shows scan results as a list of appended lines whose tabs act as column stops. TabStopDelegate
 * paints each line itself: SplitAtTabStops places the pieces, and FitLineToWidth shortens the path
 * piece so the outcome stays in view. Each item may carry its file's host path in kHostPathRole,
 * which double-click, the context menu, copying and the tool tip read. Tab and the leave keys go
 * to the owning TScanWindow's buttons and to LeaveResults.
 */
#include "app/result_list.h"

#include <QFontMetrics>
#include <algorithm>
#include <QKeyEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

#include "app/dialog_units.h"
#include "app/key_character.h"
#include "app/scan_main_window.h"
#include "app/shown_name.h"

namespace zurn {

// Example with tabWidth 64: a first piece 70 wide puts the second at (70/64+1)*64 = 128, and one
// exactly 64 wide also moves on to 128. With tabWidth 0 the pieces simply follow each other.
std::vector<TabbedSegment> SplitAtTabStops(const QString& line, int tabWidth,
                                           const std::function<int(const QString&)>& measure) {
  std::vector<TabbedSegment> segments;
  int x = 0;
  const QStringList pieces = line.split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0 && tabWidth > 0) x = (x / tabWidth + 1) * tabWidth;
    segments.push_back({pieces[i], x});
    x += measure(pieces[i]);
  }
  return segments;
}

namespace {

// " C:\\": the blank before the path and its drive.
constexpr qsizetype kPathHead = 4;

int LineWidth(const QString& line, int tabWidth, const std::function<int(const QString&)>& measure) {
  const std::vector<TabbedSegment> segments = SplitAtTabStops(line, tabWidth, measure);
  // Splitting always yields at least one piece, even for an empty line, so back() is valid. The
  // line ends at the last piece's offset plus its width.
  return segments.back().x + measure(segments.back().text);
}

}  // namespace

QString FitLineToWidth(const QString& line, int width, int tabWidth,
                       const std::function<int(const QString&)>& measure) {
  if (LineWidth(line, tabWidth, measure) <= width) return line;
  const qsizetype tab = line.indexOf(QLatin1Char('\t'));
  // No tab, or a tab in the first position, leaves no path piece to shorten.
  if (tab <= 0) return line;
  const QString first = line.left(tab);
  const QString rest = line.mid(tab);
  const QString dots = QStringLiteral("...");
  // The most characters of the path that fit: its drive in front of the dots,
  // the rest from its end, so that the file's own name stays whole longest.
  qsizetype low = 0;
  qsizetype high = first.size() - 1;
  QString best;
  while (low <= high) {
    const qsizetype keep = (low + high) / 2;
    const qsizetype head = std::min<qsizetype>(keep, kPathHead);
    const QString candidate = first.left(head) + dots + first.right(keep - head) + rest;
    if (LineWidth(candidate, tabWidth, measure) <= width) {
      best = candidate;
      low = keep + 1;
    } else {
      high = keep - 1;
    }
  }
  // When not even one kept character fits, the line comes back unchanged.
  return best.isEmpty() ? line : best;
}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  // The style draws the background, selection and focus with the text cleared, and the text is
  // then drawn here piece by piece.
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  const QString line = item.text;
  item.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : nullptr;
  if (style) style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

  const auto* list = qobject_cast<const TResultList*>(widget);
  const QFontMetrics metrics(item.font);
  // This fallback applies when the delegate serves a view other than TResultList.
  const int tabWidth = list ? list->TabWidth() : 8 * metrics.averageCharWidth();
  const bool selected = item.state & QStyle::State_Selected;
  painter->save();
  painter->setFont(item.font);
  painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  const QRect area = item.rect.adjusted(2, 0, 0, 0);
  const auto measure = [&](const QString& text) { return metrics.horizontalAdvance(text); };
  // Items share one width (the first line's); the room is what the list shows.
  const int room = list ? list->viewport()->width() - area.left() : area.width();
  const QString shown = FitLineToWidth(line, room, tabWidth, measure);
  for (const TabbedSegment& segment : SplitAtTabStops(shown, tabWidth, measure)) {
    // The baseline centres the font's height vertically in the item rectangle.
    painter->drawText(area.left() + segment.x, area.top() + metrics.ascent() +
                                                   (area.height() - metrics.height()) / 2,
                      segment.text);
  }
  painter->restore();
}

bool TabStopDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
  const auto* list = qobject_cast<const TResultList*>(view);
  if (event->type() == QEvent::ToolTip && index.isValid() && list != nullptr) {
    // Returning true stops the default tip, which would show only the possibly shortened display
    // text.
    QToolTip::showText(event->globalPos(), list->ToolTip(index.row()), view);
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

TResultList::TResultList(TScanWindow& window, QWidget* parent)
    : QListWidget(parent), window_(window) {
  // Horizontal scrolling is off because the delegate fits each line to the viewport. Uniform sizes
  // rely on every line having one height.
  setItemDelegate(new TabStopDelegate(this));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { OpenFolderOf(row(item)); });
}

void TResultList::AddLine(const QString& text, const std::string& hostPath) {
  auto* line = new QListWidgetItem(text);
  // A line about no file stores no data, so HostPath reads an empty byte array and returns "".
  if (!hostPath.empty()) line->setData(kHostPathRole, QByteArray::fromStdString(hostPath));
  addItem(line);
}

void TResultList::SetHostPath(int row, const std::string& hostPath) {
  // A row that does not exist is ignored.
  if (QListWidgetItem* line = item(row)) line->setData(kHostPathRole, QByteArray::fromStdString(hostPath));
}

std::string TResultList::HostPath(int row) const {
  const QListWidgetItem* line = item(row);
  return line ? line->data(kHostPathRole).toByteArray().toStdString() : std::string();
}

QString TResultList::ToolTip(int row) const {
  const QListWidgetItem* line = item(row);
  if (line == nullptr) return {};
  // Tabs become single spaces and the ends are trimmed, so the tip reads as plain text.
  QString tip = line->text().replace(QLatin1Char('\t'), QLatin1Char(' ')).trimmed();
  const std::string host = HostPath(row);
  if (!host.empty()) tip += QLatin1Char('\n') + ShownName(host);
  return tip;
}

void TResultList::OpenFolderOf(int row) {
  const std::string host = HostPath(row);
  if (host.empty()) return;
  // A false result from OpenContainingFolder is reported through the window's Stop message box.
  if (!OpenContainingFolder(host, launcher)) {
    window_.ShowMessage("Quornell ZURN", "The folder could not be opened: xdg-open is not installed.",
                        MessageIcon::Stop);
  }
}

void TResultList::CopyPathOf(int row) {
  const std::string host = HostPath(row);
  if (!host.empty()) QGuiApplication::clipboard()->setText(ShownName(host));
}

QMenu* TResultList::MakeContextMenu(int row) {
  auto* menu = new QMenu(this);
  // The menu deletes itself after it closes, so callers of MakeContextMenu never free it.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool hasFile = !HostPath(row).empty();
  QAction* open = menu->addAction(QStringLiteral("&Open containing folder"), this, [this, row] { OpenFolderOf(row); });
  QAction* copy = menu->addAction(QStringLiteral("&Copy path"), this, [this, row] { CopyPathOf(row); });
  open->setEnabled(hasFile);
  copy->setEnabled(hasFile);
  return menu;
}

void TResultList::contextMenuEvent(QContextMenuEvent* event) {
  // The line under the mouse, or the current line from the keyboard's menu key.
  const QModelIndex at = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
  if (!at.isValid()) return;
  // The row that is acted on becomes the current, highlighted one before the menu opens.
  setCurrentIndex(at);
  MakeContextMenu(at.row())->popup(event->globalPos());
}

int TResultList::TabWidth() const {
  // Eight columns of the font's average character width, as list boxes set
  // their default tab stops (32 dialog units).
  return 8 * MeasureDialogBaseUnits(font()).charWidth;
}

bool TResultList::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // This is caught in event() because the base class handles Tab for focus movement there,
    // before keyPressEvent would see it. Shift+Tab arrives as Key_Backtab and is not caught.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::AltModifier)) {
      // Idle, the list is the last stop before Start; during a scan it leads
      // to Stop; with results, to the resume button.
      QWidget* next = window_.resultsShown != 0 ? (window_.abortRequested ? window_.restartButton()
                                                                          : window_.continueButton())
                      : window_.scanning != 0   ? window_.stopButton()
                                                : window_.startButton();
      // Returning true keeps the base class from moving the focus a second time.
      next->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return QListWidget::event(event);
}

void TResultList::keyPressEvent(QKeyEvent* event) {
  // Only Alt+C leaves the results; other Alt combinations, such as menu mnemonics, pass to the
  // base class.
  if (IsAltCombination(*event)) {
    if (AltLetter(*event) == QLatin1Char('C')) {
      window_.LeaveResults();
    } else {
      QListWidget::keyPressEvent(event);
    }
    return;
  }
  const QChar c = KeyCharacter(*event);
  // Enter, Esc and C in either case all end the result display, as the Continue or Restart button
  // would.
  if (c == QChar(kEnterChar) || c == QChar(kEscChar) || c == QLatin1Char('C') ||
      c == QLatin1Char('c')) {
    window_.LeaveResults();
    return;
  }
  // Other characters are ignored; the arrow keys and the like still move the selection.
  if (!c.isNull()) return;
  QListWidget::keyPressEvent(event);
}

}  // namespace zurn
