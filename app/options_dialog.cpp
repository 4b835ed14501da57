#include "app/options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include "app/dialog_units.h"
#include "scan/option_checks.h"
#include "scan/settings_file.h"
#include "scan/user_file_paths.h"

namespace zurn {
namespace {

// Desktop text editors, tried in this order when the file cannot simply be
// opened with the desktop's default application.
const char* const kDesktopEditors[] = {"gnome-text-editor", "gedit", "kwrite", "kate", "mousepad",
                                       "pluma",             "xed",   "featherpad", "geany"};

}  // namespace

std::optional<EditorLaunch> ResolveEditor(const std::string& hostPath, bool fileExists,
                                          const std::function<QString(const QString&)>& findProgram) {
  const QString path = QString::fromStdString(hostPath);
  if (!hostPath.empty() && fileExists) {
    const QString opener = findProgram(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) return EditorLaunch{opener, {path}};
  }
  for (const char* name : kDesktopEditors) {
    const QString program = findProgram(QString::fromLatin1(name));
    if (program.isEmpty()) continue;
    return EditorLaunch{program, hostPath.empty() ? QStringList{} : QStringList{path}};
  }
  return std::nullopt;
}

TOptionsDialog::TOptionsDialog(ScanSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Pelidrax ZURN - Scanning properties"));
  setFont(DialogFont());
  const DialogBaseUnits units = MeasureDialogBaseUnits(font());
  auto rect = [&](int x, int y, int w, int h) { return DialogRect(units, x, y, w, h); };
  // The template's background panel, at (-10, -10) size 274 x 155, shows the
  // dialog's visible area.
  setFixedSize(rect(0, 0, 264, 145).size());
  if (parent) move(parent->mapToGlobal(QPoint(0, 0)) + rect(-21, 46, 0, 0).topLeft());

  auto label = [&](const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, this);
    QRect r = rect(x, y, w, h);
    r.setWidth(std::max(r.width(), l->sizeHint().width()));
    l->setGeometry(r);
  };
  auto frame = [&](int x, int y, int w, int h) {
    auto* f = new QFrame(this);
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(rect(x, y, w, h));
  };
  auto radio = [&](int id, const QString& text, int x, int y, int w, int h, QButtonGroup* group) {
    auto* r = new QRadioButton(text, this);
    r->setGeometry(rect(x, y, w, h));
    group->addButton(r, id);
    Add(id, r);
    return r;
  };
  auto check = [&](int id, const QString& text, int x, int y, int w, int h) {
    auto* c = new QCheckBox(text, this);
    c->setGeometry(rect(x, y, w, h));
    Add(id, c);
    return c;
  };
  auto editBox = [&](int id, int x, int y, int w, int h) {
    auto* e = new QLineEdit(this);
    e->setGeometry(rect(x, y, w, h));
    Add(id, e);
    return e;
  };

  label(QStringLiteral("Scan options:"), 8, 5, 56, 8);
  frame(4, 13, 119, 37);
  auto* modes = new QButtonGroup(this);
  radio(kIdScanOnly, QStringLiteral("Scan &only"), 8, 15, 78, 12, modes);
  radio(kIdScanAsk, QStringLiteral("Scan and &ask before removing"), 8, 26, 114, 12, modes);
  radio(kIdScanRemove, QStringLiteral("Scan and remove al&ways"), 8, 37, 106, 12, modes);

  label(QStringLiteral("File extensions:"), 134, 5, 99, 8);
  frame(130, 13, 127, 37);
  auto* masks = new QButtonGroup(this);
  radio(kIdDefaultMasks, QStringLiteral("&Default (*.DO? and *.XL?)"), 134, 18, 98, 12, masks);
  radio(kIdOwnMask, QStringLiteral("Define e&xtension:"), 134, 32, 69, 12, masks);
  QLineEdit* maskBox = editBox(kIdMaskBox, 204, 32, 49, 12);

  label(QStringLiteral("Report options:"), 8, 58, 55, 8);
  frame(4, 67, 253, 40);
  QCheckBox* reportCheck = check(kIdReportCheck, QStringLiteral("Create &report file in:"), 9, 73, 79, 10);
  QLineEdit* pathBox = editBox(kIdReportPathBox, 90, 72, 134, 12);
  auto* view = new QPushButton(QStringLiteral("&View"), this);
  view->setGeometry(rect(227, 72, 26, 12));
  Add(kIdView, view);
  auto* kinds = new QButtonGroup(this);
  QRadioButton* full = radio(kIdFullReport, QStringLiteral("&Full report"), 30, 91, 50, 10, kinds);
  QRadioButton* only = radio(kIdOnlyViruses, QStringLiteral("Only v&iruses"), 80, 91, 55, 10, kinds);
  QCheckBox* sound = check(kIdSoundEffects, QStringLiteral("&Sound effects"), 195, 91, 59, 10);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(rect(82, 115, 32, 20));
  ok->setDefault(true);
  Add(kIdOk, ok);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setGeometry(rect(144, 115, 32, 22));
  Add(kIdCancel, cancel);
  // Tab visits every control in reading order; a mask or path box that is
  // disabled is passed over until its choice enables it.
  const int order[] = {kIdScanOnly,    kIdScanAsk,  kIdScanRemove, kIdDefaultMasks, kIdOwnMask,
                       kIdMaskBox,     kIdReportCheck, kIdReportPathBox, kIdView, kIdFullReport,
                       kIdOnlyViruses, kIdSoundEffects, kIdOk,      kIdCancel};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(control(order[i]), control(order[i + 1]));

  // Initialisation from the options.
  const ScanOptions& options = session_.options;
  sound->setChecked(options.soundEffects != 0);
  if (options.scanMode <= 2) button(kIdScanOnly + options.scanMode)->setChecked(true);
  button(options.useOwnMask == 1 ? kIdOwnMask : kIdDefaultMasks)->setChecked(true);
  maskBox->setEnabled(options.useOwnMask != 0);
  maskBox->setText(QString::fromStdString(options.ownMask));
  reportCheck->setChecked(options.reportEnabled != 0);
  pathBox->setEnabled(options.reportEnabled != 0);
  pathBox->setText(QString::fromStdString(options.reportPath));
  (options.fullReport != 0 ? full : only)->setChecked(true);
  // The report can be viewed or replaced while the dialog is open; Cancel
  // puts back what the dialog found.
  openedWith_ = options;
  lastOpenedAtStart_ = session_.startup.lastOpenedReportPath;
  reportWasOpen_ = options.reportEnabled != 0 && session_.report.IsOpen();
  if (reportWasOpen_) session_.report.Close();

  connect(reportCheck, &QCheckBox::clicked, this,
          [pathBox, reportCheck] { pathBox->setEnabled(reportCheck->isChecked()); });
  for (int id : {kIdDefaultMasks, kIdOwnMask}) {
    connect(button(id), &QAbstractButton::clicked, this,
            [this, maskBox] { maskBox->setEnabled(button(kIdOwnMask)->isChecked()); });
  }
  connect(view, &QPushButton::clicked, this, &TOptionsDialog::View);
  connect(ok, &QPushButton::clicked, this, &TOptionsDialog::Ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Cancel, Esc and the close box: the options, the report path and the open
// report as they were, the report reopened for appending so that the runs
// of this session stay in it.
void TOptionsDialog::reject() {
  session_.options = openedWith_;
  session_.startup.lastOpenedReportPath = lastOpenedAtStart_;
  if (session_.report.IsOpen()) session_.report.Close();
  if (reportWasOpen_) {
    const auto host = session_.dos.ToHostPath(openedWith_.reportPath, /*allowMissingLast=*/true);
    if (host) session_.report.Open(*host, /*append=*/true);
  }
  QDialog::reject();
}

void TOptionsDialog::Add(int id, QWidget* widget) {
  widget->setObjectName(QStringLiteral("id%1").arg(id));
  controls_[id] = widget;
}

QWidget* TOptionsDialog::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QAbstractButton* TOptionsDialog::button(int id) const {
  return qobject_cast<QAbstractButton*>(control(id));
}

QLineEdit* TOptionsDialog::edit(int id) const { return qobject_cast<QLineEdit*>(control(id)); }

void TOptionsDialog::Ok() {
  ScanOptions& options = session_.options;
  StartupValues& startup = session_.startup;
  // Each value is stored as soon as it is read: a later refusal keeps the earlier ones.
  options.scanMode = button(kIdScanOnly)->isChecked() ? 0 : button(kIdScanAsk)->isChecked() ? 1 : 2;
  options.useOwnMask = button(kIdDefaultMasks)->isChecked() ? 0 : 1;
  // Never cut to fit: a longer text is refused as invalid.
  std::string mask = edit(kIdMaskBox)->text().toStdString();
  if (options.useOwnMask == 1) {
    if (!IsValidMask(mask)) {
      ShowError(QString::fromLatin1(kInvalidMaskText));
      edit(kIdMaskBox)->setFocus();
      return;
    }
    options.ownMask = mask;
  }
  options.reportEnabled = button(kIdReportCheck)->isChecked() ? 1 : 0;
  std::string path = edit(kIdReportPathBox)->text().toStdString();
  if (options.reportEnabled == 1) {
    // The default report's folder in the user's state folder is made when the
    // report is turned on, before the check that its folder exists.
    MakeDefaultReportFolder(path, startup);
    if (path.size() > kMaxReportPathLength || !IsValidReportPath(session_.dos, path)) {
      ShowError(QString::fromLatin1(kInvalidReportPathText));
      edit(kIdReportPathBox)->setFocus();
      return;
    }
    options.reportPath = path;
    const bool append = options.reportPath == startup.lastOpenedReportPath;
    const auto host = session_.dos.ToHostPath(options.reportPath, /*allowMissingLast=*/true);
    if (!host || !session_.report.Open(*host, append)) {
      ShowError(QString::fromLatin1(kReportOpenFailedText));
      edit(kIdReportPathBox)->setFocus();
      return;
    }
    startup.lastOpenedReportPath = options.reportPath;
  }
  options.fullReport = button(kIdFullReport)->isChecked() ? 1 : 0;
  options.soundEffects = button(kIdSoundEffects)->isChecked() ? 1 : 0;
  // The options hold for this session either way; only keeping them failed.
  if (!SaveSettings(options, startup)) ShowError(QString::fromLatin1(kSettingsSaveFailedText));
  accept();
}

void TOptionsDialog::View() {
  const std::string text = edit(kIdReportPathBox)->text().toStdString();
  std::string hostPath = text;
  if (!text.empty()) {
    if (auto host = session_.dos.ToHostPath(text, /*allowMissingLast=*/true)) hostPath = *host;
  }
  const bool exists = !hostPath.empty() && QFileInfo(QString::fromStdString(hostPath)).isFile();
  const auto launch =
      ResolveEditor(hostPath, exists, [this](const QString& name) { return FindProgram(name); });
  if (!launch) {
    ShowError(QString::fromLatin1(kNoViewerText));
    return;
  }
  // Whether the editor starts is not checked, as before.
  StartProgram(launch->program, launch->arguments);
}

QString TOptionsDialog::FindProgram(const QString& name) const {
  return QStandardPaths::findExecutable(name);
}

void TOptionsDialog::ShowError(const QString& text) {
  QMessageBox::critical(this, QStringLiteral("Quornell Pelidrax ZURN"), text);
}

bool TOptionsDialog::StartProgram(const QString& program, const QStringList& arguments) {
  // Started directly, never through a shell: the path is data, not a command.
  return QProcess::startDetached(program, arguments);
}

}  // namespace zurn
