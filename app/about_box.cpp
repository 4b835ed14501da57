/*
 * Builds a fixed-size about dialog. Every child is placed with DialogRect in dialog units measured
 * from the dialog font, so the whole layout grows with that font. The font must be set before the
 * units are measured, and the units must be measured before any geometry is computed.
 */
#include "app/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/app_resources.h"
#include "app/dialog_units.h"

namespace zurn {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  // Must come before the pixmap load below, which reads the icon from the embedded resource
  // bundle.
  InitialiseAppResources();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("About ZURN"));
  setFont(DialogFont());
  const DialogBaseUnits units = MeasureDialogBaseUnits(font());
  const QRect frame = DialogRect(units, 22, 50, 170, 90);
  setFixedSize(frame.size());
  // Offsets the dialog from the parent's top-left corner by the template position; without a
  // parent the window manager places it.
  if (parent) move(parent->mapToGlobal(QPoint(0, 0)) + frame.topLeft());

  auto* box = new QFrame(this);
  box->setFrameShape(QFrame::Box);
  box->setFrameShadow(QFrame::Sunken);
  box->setGeometry(DialogRect(units, 5, 5, 160, 52));

  auto* icon = new QLabel(this);
  const QRect iconRect = DialogRect(units, 74, 9, 16, 16);
  icon->setGeometry(iconRect);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(QPixmap(QStringLiteral(":/ZURN_ICON.png"))
                      .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setObjectName(QStringLiteral("ZURN_ICON"));

  auto centred = [&](const QString& text, QRect rect) {
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(rect);
  };
  centred(QStringLiteral("Quornell Pelidrax ZURN for Windows, v2.69"), DialogRect(units, 11, 31, 147, 8));
  centred(QString::fromLatin1(kMakersNotice), DialogRect(units, 33, 43, 101, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(DialogRect(units, 66, 61, 32, 18));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace zurn
