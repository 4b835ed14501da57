/*
 * Implements the "Where to Scan" browser. The path box and folder list forward Tab, Enter, Alt
 * keys and focus loss to TTargetBrowser. That class holds the shown path and drive and tries every
 * move on a copy of the DOS state through Enter. ShowPath then sets the box text and refills the
 * list. Folder names are shown escaped, while their raw bytes stay in item data, so opening a
 * folder and BoxPath use the exact on-disk name.
 */
#include "app/target_browser.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QLabel>
#include <algorithm>

#include "app/dialog_units.h"
#include "app/key_character.h"
#include "app/scan_main_window.h"
#include "app/shown_name.h"

namespace zurn {
namespace {

char SmallLetter(int drive) { return static_cast<char>('a' + drive); }

// Drive 2 gives "c:\".
std::string DriveRoot(int drive) { return std::string(1, SmallLetter(drive)) + ":\\"; }

// The item data that holds a folder's name as it is on disk.
constexpr int kNameRole = Qt::UserRole + 1;

bool IsPlainKey(QEvent* event, int key) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* press = static_cast<QKeyEvent*>(event);
  // Alt combinations are excluded so that Alt+Tab-style keys keep their default handling.
  return press->key() == key && !IsAltCombination(*press);
}

// Case-insensitive, as the list box sorted its entries; byte order breaks ties.
bool ListOrder(const std::string& a, const std::string& b) {
  // "abc" sorts before "ABD". "Ab" and "ab" tie without regard to case and are ordered by byte
  // value, so "Ab" comes first. Only ASCII letters are folded.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto x = static_cast<unsigned char>(lower(a[i]));
    const auto y = static_cast<unsigned char>(lower(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

TBrowserPathEdit::TBrowserPathEdit(TTargetBrowser& browser, QWidget* parent)
    : QLineEdit(parent), browser_(browser) {
  setObjectName(QStringLiteral("browserPathEdit"));
  // Longer paths are refused when opened or typed rather than cut.
  setMaxLength(static_cast<int>(kMaxBrowserPath));
  // What the user types or pastes turns into small letters; texts the browser
  // puts in the box keep the case the names have on disk.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString lower = text.toLower();
    if (lower == text) return;
    const int cursor = cursorPosition();
    // setText clears the modified flag, so it is set again to keep the typed path checked on focus
    // loss. The cursor position is restored after the text is replaced.
    setText(lower);
    setCursorPosition(cursor);
    setModified(true);
  });
}

bool TBrowserPathEdit::event(QEvent* event) {
  // Tab is taken here, before the default focus chain, so it always lands on the folder list.
  if (IsPlainKey(event, Qt::Key_Tab)) {
    browser_.dirList()->setFocus(Qt::TabFocusReason);
    return true;
  }
  return QLineEdit::event(event);
}

void TBrowserPathEdit::keyPressEvent(QKeyEvent* event) {
  if (IsAltCombination(*event)) {
    if (!browser_.HandleAltKey(*event, true)) QLineEdit::keyPressEvent(event);
    return;
  }
  const QChar c = KeyCharacter(*event);
  // Leaving the box for the list triggers PathBoxLostFocus, which checks the typed path.
  if (c == QChar(kEnterChar)) {
    browser_.dirList()->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (c == QChar(kEscChar)) return;  // the browser is never closed by Esc
  QLineEdit::keyPressEvent(event);
}

void TBrowserPathEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  browser_.PathBoxLostFocus();
}

TBrowserDirList::TBrowserDirList(TTargetBrowser& browser, QWidget* parent)
    : QListWidget(parent), browser_(browser) {
  setObjectName(QStringLiteral("browserDirList"));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A double click opens an entry, just as Enter does.
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { browser_.OpenSelectedEntry(); });
}

bool TBrowserDirList::event(QEvent* event) {
  if (IsPlainKey(event, Qt::Key_Tab)) {
    browser_.FocusAfterList();
    return true;
  }
  return QListWidget::event(event);
}

void TBrowserDirList::keyPressEvent(QKeyEvent* event) {
  if (IsAltCombination(*event)) {
    if (!browser_.HandleAltKey(*event, false)) QListWidget::keyPressEvent(event);
    return;
  }
  const QChar c = KeyCharacter(*event);
  if (c == QChar(kEnterChar)) {
    browser_.OpenSelectedEntry();
    return;
  }
  if (c == QChar(kEscChar)) return;
  QListWidget::keyPressEvent(event);
}

TTargetBrowser::TTargetBrowser(const DosServices& dos, int startDrive, Hooks hooks, QWidget* parent)
    : QWidget(parent), dos_(dos), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("targetBrowser"));
  // The bold "Helv" of the path box, shared with the list and the caption.
  QFont bold = DialogFont();
  bold.setBold(true);
  auto* caption = new QLabel(QStringLiteral("Where to Scan"), this);
  caption->setObjectName(QStringLiteral("whereToScan"));
  caption->setAlignment(Qt::AlignCenter);
  caption->setFont(bold);
  caption_ = caption;
  pathEdit_ = new TBrowserPathEdit(*this, this);
  pathEdit_->setFont(bold);
  dirList_ = new TBrowserDirList(*this, this);
  dirList_->setFont(bold);
  // The default layout places the controls until the main window applies its own scale.
  ApplyScale(MainWindowLayout{});
  setTabOrder(pathEdit_, dirList_);

  currentDrive = startDrive;
  const std::string root = DriveRoot(startDrive);
  currentPath = root;
  savedDir = root + dos_.CurrentDirectory(startDrive).value_or("");
  // If the root cannot be entered, currentPath is already the root even though nothing is shown.
  if (!Enter(startDrive, root)) return;  // the box and the list stay empty
  ShowPath(root);
}

std::optional<DosServices> TTargetBrowser::Enter(int drive, const std::string& path) const {
  // dos_ is never changed. The caller gets the copy back so it can read the directory that was
  // actually entered.
  DosServices probe = dos_;
  if (!probe.SelectDrive(drive)) return std::nullopt;
  if (!probe.ChangeDirectory(path)) return std::nullopt;
  return probe;
}

void TTargetBrowser::ApplyScale(const MainWindowLayout& layout) {
  // A wider window widens all three; a compact one shortens the list.
  caption_->setGeometry(layout.Scaled(6, 1, 354 + layout.extraWidth, 17));
  pathEdit_->setGeometry(layout.Scaled(6, 17, 354 + layout.extraWidth, 18));
  // extraWidth widens all three controls, and browserCut shortens only the list.
  dirList_->setGeometry(layout.Scaled(7, 38, 353 + layout.extraWidth, 127 - layout.browserCut));
}

void TTargetBrowser::ShowPath(const std::string& path) {
  currentPath = path;
  pathEdit_->setText(ShownName(path));
  pathEdit_->setModified(false);
  FillList();
}

void TTargetBrowser::FillList() {
  dirList_->clear();
  std::vector<std::string> names;
  // "c:\" gives "c:\*.*", and "c:\work" gives "c:\work\*.*".
  const std::string pattern = currentPath + (currentPath.ends_with('\\') ? "" : "\\") + "*.*";
  FindRecord record;
  for (bool found = dos_.FindFirst(pattern, kAttrDirectory, record); found;
       found = dos_.FindNext(record)) {
    // The search can also return plain files, so only directories are kept.
    if ((record.attribute & kAttrDirectory) == 0) continue;
    if (record.name == "." || record.name == "..") continue;
    names.push_back(record.name);
  }
  std::sort(names.begin(), names.end(), ListOrder);
  // Below a drive's root the parent comes first.
  if (currentPath.size() > 3) dirList_->addItem(QStringLiteral("[..]"));
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(QLatin1Char('[') + ShownName(name) + QLatin1Char(']'));
    // The raw bytes are stored because the shown text may contain \xHH escapes.
    item->setData(kNameRole, QByteArray::fromStdString(name));
    dirList_->addItem(item);
  }
  for (char letter : dos_.Drives()) {
    dirList_->addItem(QStringLiteral("> Drive %1:").arg(QLatin1Char(letter)));
  }
  // A folder opens at its top: "[..]" and the first entries in view.
  dirList_->scrollToTop();
}

void TTargetBrowser::OpenSelectedEntry() {
  QListWidgetItem* item = dirList_->currentItem();
  if (item == nullptr) return;
  const std::string entry = item->text().toStdString();
  // "> Drive c:" is 10 characters with the letter at index 8. Clearing bit 0x20 upper-cases it, so
  // 'c' becomes 'C', which is drive 2.
  if (entry.size() == 10 && entry.front() == '>') {
    const int drive = (entry[8] & ~0x20) - 'A';
    // A drive that cannot be entered leaves the browser as it was.
    const std::string path =
        DriveRoot(drive) + dos_.CurrentDirectory(drive).value_or("");
    if (path.size() > kMaxBrowserPath || !Enter(drive, path)) return;
    currentDrive = drive;
    // savedDir changes only when the drive changes.
    savedDir = path;
    ShowPath(path);
    return;
  }
  std::string path = currentPath;
  if (entry == "[..]") {
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return;
    // "c:\work\sub" becomes "c:\work". For "c:\work" the slash follows ':', so "c:\" is kept.
    path.erase(slash > 0 && path[slash - 1] == ':' ? slash + 1 : slash);
  } else {
    const std::string name = item->data(kNameRole).toByteArray().toStdString();
    // Items without stored bytes are not opened.
    if (name.empty()) return;
    if (!path.ends_with('\\')) path += '\\';
    path += name;
    // A longer path would not fit the box: it is not entered rather than cut.
    if (path.size() > kMaxBrowserPath) return;
  }
  if (!Enter(currentDrive, path)) return;
  ShowPath(path);
}

void TTargetBrowser::PathBoxLostFocus() {
  // pathTyped is not cleared here, so after one edit every later focus loss rechecks the box.
  if (pathEdit_->isModified()) pathTyped = 1;
  if (pathTyped == 0) return;
  pathEdit_->setModified(false);
  std::string typed = BoxPath();
  int drive = currentDrive;
  // A leading "d:" selects drive 3. Otherwise the current drive is used.
  if (typed.size() >= 2 && typed[1] == ':') drive = (typed[0] & ~0x20) - 'A';
  const bool bareRoot = typed.size() == 3 && typed[1] == ':' && typed[2] == '\\';
  // "c:\work\" loses its final backslash, but a bare "c:\" stays whole. An empty entry means the
  // root of the drive.
  if (!bareRoot && typed.ends_with('\\')) typed.pop_back();
  if (typed.empty()) typed = "\\";
  std::optional<DosServices> entered;
  // A non-letter such as "1:" gives a negative drive and is never entered.
  if (drive >= 0 && drive < 26) entered = Enter(drive, typed);
  std::string path;
  // The shown path is rebuilt from the copy's current directory rather than from the typed text.
  if (entered) path = DriveRoot(drive) + entered->CurrentDirectory(drive).value_or("");
  if (!entered || path.size() > kMaxBrowserPath) {
    // On failure the box goes back to the shown folder.
    pathEdit_->setText(ShownName(currentPath));
    pathEdit_->setModified(false);
    return;
  }
  currentDrive = drive;
  ShowPath(path);
}

bool TTargetBrowser::HandleAltKey(const QKeyEvent& event, bool fromPathBox) {
  const QChar letter = AltLetter(event);
  if (letter == QLatin1Char('S')) {
    // From the path box the Start button takes the focus first, which checks the box.
    if (fromPathBox) FocusStart();
    if (hooks_.command) hooks_.command(kCmdStartScan);
    return true;
  }
  if (letter == QLatin1Char('E')) {
    if (hooks_.command) hooks_.command(kCmdExit);
    return true;
  }
  return false;
}

std::string TTargetBrowser::BoxPath() const {
  const QString text = pathEdit_->text();
  // While the box still shows the escaped form of currentPath, the exact on-disk bytes are
  // returned.
  if (text == ShownName(currentPath)) return currentPath;
  return text.toStdString();
}

bool TTargetBrowser::ShowHostFolder(const std::string& hostPath) {
  const auto dos = dos_.ToDosPath(hostPath);
  // Paths without a "x:" drive prefix are refused.
  if (!dos || dos->size() < 2 || (*dos)[1] != ':') return false;
  const int drive = ((*dos)[0] & ~0x20) - 'A';
  std::string path = *dos;
  path[0] = SmallLetter(drive);
  // "d:" becomes "d:\".
  if (path.size() == 2) path += '\\';
  if (path.size() > kMaxBrowserPath || !Enter(drive, path)) return false;
  currentDrive = drive;
  ShowPath(path);
  return true;
}

void TTargetBrowser::FocusAfterList() {
  if (hooks_.focusAfterList) {
    hooks_.focusAfterList();
  } else {
    FocusStart();
  }
}

void TTargetBrowser::FocusStart() {
  if (hooks_.focusStart) hooks_.focusStart();
}

void TTargetBrowser::closeEvent(QCloseEvent* event) {
  if (mayClose == 0) {
    // The close is ignored while mayClose is 0.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TTargetBrowser::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;  // the cancel command is refused
  QWidget::keyPressEvent(event);
}

}  // namespace zurn
