/*
 * Builds the virus question dialogs from dialog-template coordinates. VirusQuestionDialog converts
 * template units to pixels through the measured base units and tags controls with an id property
 * that control() finds them by. Each answer button records its answer and accepts.
 * TVirusFoundDialog is parented to the main window, while the other two are parentless, stay on
 * top and have no system menu. Closing without an answer is refused, so the dialog ends only
 * through a button.
 */
#include "app/virus_found_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/dialog_units.h"

namespace zurn {
namespace {

// Controls are found again by this property rather than by a pointer.
const char* kControlIdProperty = "controlId";
// Room a line edit keeps between its edge and its text (frame and margin).
constexpr int kEditTextMargin = 4;

// The templates name no font: the system font.
DialogBaseUnits SetUpDialog(QDialog& dialog, const QString& caption, int x, int y, int w, int h,
                            QPoint origin) {
  dialog.setFont(QApplication::font());
  // The base units come from the font just set and turn every template rectangle into pixels.
  const DialogBaseUnits units = MeasureDialogBaseUnits(dialog.font());
  const QRect frame = DialogRect(units, x, y, w, h);
  dialog.setWindowTitle(caption);
  dialog.setFixedSize(frame.size());
  // The template position is taken relative to origin.
  dialog.move(origin + frame.topLeft());
  dialog.setModal(true);
  return units;
}

// Caption bar without system menu, in front of every other window.
constexpr Qt::WindowFlags kQuietDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                              Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;


}  // namespace

VirusQuestionDialog::VirusQuestionDialog(QWidget* parent) : QDialog(parent) {}

QWidget* VirusQuestionDialog::control(int id) const {
  // Searches all descendants and returns the first match, or nullptr when none carries the id.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->property(kControlIdProperty).toInt() == id) return child;
  }
  return nullptr;
}

// Closing is refused, so only an answer button ends the dialog.
void VirusQuestionDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void VirusQuestionDialog::AddLabel(const DialogBaseUnits& units, const QString& text, int x, int y,
                                   int w, int h) {
  auto* label = new QLabel(text, this);
  // Our fonts run wider than the template's: a label grows rather than cut its text.
  QRect rect = DialogRect(units, x, y, w, h);
  // The width never shrinks below the template's.
  rect.setWidth(std::max(rect.width(), label->sizeHint().width()));
  label->setGeometry(rect);
}

void VirusQuestionDialog::AddEdit(const DialogBaseUnits& units, int id, const QString& text,
                                  bool framed, int x, int y, int w, int h) {
  auto* edit = new QLineEdit(text, this);
  edit->setProperty(kControlIdProperty, id);
  edit->setGeometry(DialogRect(units, x, y, w, h));
  edit->setFrame(framed);
  if (!framed) {
    // A read-only box without border reads like a label on the dialog's face.
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
  }
  // Cursor 0 keeps the start of a long text in view.
  edit->setCursorPosition(0);
}

void VirusQuestionDialog::AddFileNameEdit(const DialogBaseUnits& units, const QString& fileName,
                                          bool framed, int x, int y, int w, int h) {
  AddEdit(units, kIdFileName, fileName, framed, x, y, w, h);
  // The cast relies on AddEdit having just created a QLineEdit with this id.
  auto* edit = static_cast<QLineEdit*>(control(kIdFileName));
  // A name longer than the box loses its middle, never its end; the whole
  // name is the tool tip.
  const int room = edit->width() - 2 * kEditTextMargin;
  const QString shown = edit->fontMetrics().elidedText(fileName, Qt::ElideMiddle, room);
  if (shown != fileName) {
    edit->setText(shown);
    edit->setToolTip(fileName);
    edit->setCursorPosition(0);
  }
}

void VirusQuestionDialog::SetHostPathTip(const QString& hostPath) {
  // A non-empty host path replaces any tool tip that AddFileNameEdit set. The file-name edit must
  // already exist.
  if (!hostPath.isEmpty()) control(kIdFileName)->setToolTip(hostPath);
}

QPushButton* VirusQuestionDialog::AddAnswer(const DialogBaseUnits& units, int id,
                                            const QString& text, DialogAnswer answer, int x, int y,
                                            int w, int h) {
  auto* button = new QPushButton(text, this);
  button->setProperty(kControlIdProperty, id);
  button->setGeometry(DialogRect(units, x, y, w, h));
  // A button with the focus is the one Enter presses, as in any dialog; only
  // when no button has it does Enter fall to the default "&Yes".
  button->setAutoDefault(true);
  connect(button, &QPushButton::clicked, this, [this, answer] {
    answer_ = answer;
    answered_ = true;
    // answered_ tells a button answer apart from any other way the dialog might end.
    done(QDialog::Accepted);
  });
  return button;
}

void VirusQuestionDialog::AddFrame(const DialogBaseUnits& units, int x, int y, int w, int h) {
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);
  frame->setGeometry(DialogRect(units, x, y, w, h));
  // The frame goes behind the controls drawn inside it.
  frame->lower();
}

TVirusFoundDialog::TVirusFoundDialog(const QString& fileName, const QString& virusText,
                                     QWidget* parent, const QString& hostPath)
    : VirusQuestionDialog(parent) {
  // The close button is shown, but closeEvent still ignores it.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  const QPoint origin = parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
  const DialogBaseUnits units = SetUpDialog(
      *this, QStringLiteral("Pelidrax ZURN for Windows  -  VIRUS FOUND!"), -10, 25, 213, 92, origin);
  AddLabel(units, QStringLiteral("In file:"), 9, 9, 23, 8);
  AddFileNameEdit(units, fileName, false, 70, 9, 134, 12);
  AddLabel(units, QStringLiteral("virus found:"), 9, 22, 51, 8);
  AddEdit(units, kIdVirusText, virusText, false, 70, 22, 121, 12);
  if (!hostPath.isEmpty()) {
    // The folder between the virus and the question, shortened in the middle
    // when it is wider than the line; the tool tip holds the whole path.
    const qsizetype slash = hostPath.lastIndexOf(QLatin1Char('/'));
    // "/home/a/x.doc" gives "/home/a". A path with its only slash at the start, or with no slash,
    // gives "/".
    const QString folder = slash <= 0 ? QStringLiteral("/") : hostPath.left(slash);
    AddEdit(units, kIdFolder, QString(), false, 9, 35, 195, 12);
    auto* edit = static_cast<QLineEdit*>(control(kIdFolder));
    // The box is created empty and filled only once its pixel width is known, so the folder can be
    // shortened to fit.
    edit->setText(edit->fontMetrics().elidedText(folder, Qt::ElideMiddle, edit->width() - 2 * kEditTextMargin));
    edit->setToolTip(hostPath);
    edit->setCursorPosition(0);
    SetHostPathTip(hostPath);
  }
  AddLabel(units, QStringLiteral("Remove the virus?"), 9, 49, 67, 8);
  QPushButton* yes = AddAnswer(units, kIdYes, QStringLiteral("&Yes"), DialogAnswer::Yes, 9, 64, 43, 20);
  AddAnswer(units, kIdNo, QStringLiteral("&No"), DialogAnswer::No, 59, 64, 43, 20);
  AddAnswer(units, kIdYesToAll, QStringLiteral("Yes to &All"), DialogAnswer::YesToAll, 109, 64, 43, 20);
  AddAnswer(units, kIdNoToAll, QStringLiteral("N&o to All"), DialogAnswer::NoToAll, 159, 64, 43, 20);
  // Yes is the default and has the focus, so Enter answers Yes unless another button has been
  // focused.
  yes->setDefault(true);
  yes->setFocus();
}

TRemoveVirusDialog::TRemoveVirusDialog(const QString& fileName, const QString& virusText, const QString& hostPath)
    : VirusQuestionDialog(nullptr) {
  // The quiet-mode dialogs have no parent and are placed from the screen origin.
  setWindowFlags(kQuietDialogFlags);
  const DialogBaseUnits units =
      SetUpDialog(*this, QStringLiteral("MACRO VIRUS FOUND!"), 5, 15, 185, 76, QPoint(0, 0));
  AddFrame(units, 4, 3, 177, 47);
  AddLabel(units, QStringLiteral("Virus"), 8, 9, 18, 8);
  AddEdit(units, kIdVirusText, virusText, true, 29, 7, 121, 12);
  AddLabel(units, QStringLiteral("found"), 155, 9, 18, 8);
  AddLabel(units, QStringLiteral("in file"), 8, 25, 22, 8);
  AddFileNameEdit(units, fileName, true, 29, 23, 144, 12);
  // Called after AddFileNameEdit, which SetHostPathTip needs.
  SetHostPathTip(hostPath);
  AddLabel(units, QStringLiteral("Remove the virus?"), 61, 39, 63, 8);
  QPushButton* yes = AddAnswer(units, kIdYes, QStringLiteral("&Yes"), DialogAnswer::Yes, 16, 56, 60, 15);
  AddAnswer(units, kIdNo, QStringLiteral("&No"), DialogAnswer::No, 108, 56, 60, 15);
  yes->setDefault(true);
  yes->setFocus();
}

TDeleteFileDialog::TDeleteFileDialog(const QString& fileName, const QString& virusText, const QString& hostPath)
    : VirusQuestionDialog(nullptr) {
  setWindowFlags(kQuietDialogFlags);
  const DialogBaseUnits units =
      SetUpDialog(*this, QStringLiteral("VIRUS FOUND!"), 5, 15, 185, 81, QPoint(0, 0));
  AddFrame(units, 4, 3, 177, 55);
  AddLabel(units, QStringLiteral("Virus"), 8, 9, 18, 8);
  AddEdit(units, kIdVirusText, virusText, true, 29, 7, 121, 12);
  AddLabel(units, QStringLiteral("found"), 155, 9, 18, 8);
  AddLabel(units, QStringLiteral("in file"), 8, 25, 22, 8);
  AddFileNameEdit(units, fileName, true, 29, 23, 144, 12);
  SetHostPathTip(hostPath);
  // Unlike TRemoveVirusDialog, this dialog asks whether to delete the file rather than whether to
  // remove the virus.
  AddLabel(units, QStringLiteral("The virus can not be removed."), 42, 39, 104, 8);
  AddLabel(units, QStringLiteral("Do you want to delete the infected file?"), 29, 47, 130, 8);
  QPushButton* yes = AddAnswer(units, kIdYes, QStringLiteral("&Yes"), DialogAnswer::Yes, 16, 62, 60, 15);
  AddAnswer(units, kIdNo, QStringLiteral("&No"), DialogAnswer::No, 108, 62, 60, 15);
  yes->setDefault(true);
  yes->setFocus();
}

}  // namespace zurn
