#include "app/help_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextBrowser>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace zurn {
namespace {
// Room left for the window manager's frame and title bar.
constexpr int kFrameMargin = 4;
constexpr int kCaptionMargin = 24;
}  // namespace

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle(QStringLiteral("ZURN Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(false);
  layout->addWidget(browser_);
  // The text wraps at the window's width; the window opens no larger than
  // the screen's free area and may be resized.
  browser_->setLineWrapMode(QTextEdit::WidgetWidth);
  QSize size(560, 520);
  if (const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    size = size.boundedTo(available.size() - QSize(2 * kFrameMargin, 2 * kFrameMargin + kCaptionMargin));
    resize(size);
    move(available.topLeft() + QPoint((available.width() - size.width()) / 2, kCaptionMargin));
  } else {
    resize(size);
  }
}

void HelpWindow::ShowContents() {
  // Next to the program, else (an installed program) in its prefix's data folder.
  const QString directory = QCoreApplication::applicationDirPath();
  QString path = directory + QLatin1Char('/') + QLatin1String(kHelpFileName);
  if (!QFile::exists(path)) {
    const QString installed = directory + QStringLiteral("/../share/zurn/") + QLatin1String(kHelpFileName);
    if (QFile::exists(installed)) path = installed;
  }
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    browser_->setHtml(QString::fromUtf8(file.readAll()));
  } else {
    browser_->setPlainText(QStringLiteral("The help file %1 cannot be opened.").arg(path));
  }
  browser_->scrollToAnchor(QStringLiteral("contents"));
  show();
  raise();
}

}  // namespace zurn
