#include "app/help_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zurn {

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle(QStringLiteral("ZURN Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(false);
  layout->addWidget(browser_);
  resize(560, 520);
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
