/*
 * Builds the list of viruses handled as a fixed-size window laid out in dialog units: a list box,
 * an icon, a framed total and a Close button. The constructor takes the names from VirusNameList,
 * shows their count as the total and adds one line per name, formatted by VirusListLine. Each line
 * is measured with the list's own font metrics, so the padding blanks that push the tab past 200
 * pixels are counted in the font the list draws with.
 */
#include "app/virus_list_dialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/app_resources.h"
#include "app/dialog_units.h"
#include "app/result_list.h"
#include "scan/virus_name_list.h"

namespace zurn {

QString VirusListLine(int number, const std::string& name,
                      const std::function<int(const QString&)>& measure) {
  // The number is right-aligned in five places, so 42 becomes "   42. " before the name.
  QString line = QStringLiteral("%1. ").arg(number, 5) + QString::fromLatin1(name);
  // The blanks bring the tab past the widest names so that it finds one column.
  do {
    // Being a do-while, at least one blank is added: a name whose line already measures 230 pixels
    // gets a single blank, then the tab.
    line += QLatin1Char(' ');
  } while (measure(line) <= 200);
  line += QLatin1Char('\t');
  line += IsListedNonRemovable(name) ? QStringLiteral("Non-removable") : QStringLiteral("Removable");
  return line;
}

TVirusListDialog::TVirusListDialog(const VirusTable& table, QWidget* parent) : QDialog(parent) {
  InitialiseAppResources();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Pelidrax ZURN for Windows v2.69 - List of viruses handled"));
  setFont(DialogFont());
  const DialogBaseUnits units = MeasureDialogBaseUnits(font());
  const QRect frame = DialogRect(units, 29, 21, 237, 250);
  setFixedSize(frame.size());
  // Placed relative to the parent's top-left corner on screen; without a parent, Qt picks the
  // position.
  if (parent) move(parent->mapToGlobal(QPoint(0, 0)) + frame.topLeft());

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("virusList"));
  list_->setGeometry(DialogRect(units, 7, 8, 223, 204));
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setItemDelegate(new TabStopDelegate(list_));

  auto* icon = new QLabel(this);
  icon->setGeometry(DialogRect(units, 24, 223, 18, 18));
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(QPixmap(QStringLiteral(":/ZURN_ICON.png"))
                      .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));

  auto* box = new QFrame(this);
  box->setFrameShape(QFrame::Box);
  box->setFrameShadow(QFrame::Sunken);
  box->setGeometry(DialogRect(units, 87, 227, 49, 14));
  auto* totalLabel = new QLabel(QStringLiteral("Total:"), this);
  totalLabel->setGeometry(DialogRect(units, 89, 230, 22, 8));
  total_ = new QLabel(this);
  total_->setObjectName(QStringLiteral("virusTotal"));
  total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  total_->setGeometry(DialogRect(units, 112, 230, 21, 8));

  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setGeometry(DialogRect(units, 175, 223, 40, 18));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  const std::vector<std::string> names = VirusNameList(table);
  total_->setNum(static_cast<int>(names.size()));
  // Measured with the list's font, so the blanks match what the list actually draws.
  const QFontMetrics metrics(list_->font());
  auto measure = [&](const QString& text) { return metrics.horizontalAdvance(text); };
  // Equal-width numbers keep the lines in numeric order, so no sorting is needed.
  for (size_t i = 0; i < names.size(); ++i) {
    // Numbering starts at 1, not at the vector index.
    list_->addItem(VirusListLine(static_cast<int>(i) + 1, names[i], measure));
  }
  // With an empty table, no row is selected and the total shows 0.
  if (list_->count() > 0) list_->setCurrentRow(0);
}

}  // namespace zurn
