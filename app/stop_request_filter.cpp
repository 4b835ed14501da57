#include "app/stop_request_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

namespace zurn {
namespace {

bool IsAbortKey(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_A:  // a, A and Alt+A (the stop button's own key)
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return !(event.modifiers() & Qt::AltModifier);
    default:
      return false;
  }
}

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool StopRequestFilter::Poll(QWidget* stopButton) {
  StopRequestFilter filter(stopButton, QThread::currentThread()->loopLevel());
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(&filter);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  app->removeEventFilter(&filter);
  for (auto& [receiver, event] : filter.held_) {
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  }
  return filter.caught_;
}

bool StopRequestFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A message box or dialog opened while the poll dispatches runs its own
  // loop: its keys and clicks are its own, never a stop request or held.
  if (QThread::currentThread()->loopLevel() > loopLevel_) return false;
  if (type == QEvent::ShortcutOverride) {
    // Keep the abort keys (and, after a stop request, every key) from firing
    // shortcuts such as the stop button's own Alt+A: the key press follows.
    if (caught_ || IsAbortKey(*static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
    return false;
  }
  if (!IsUserInput(type)) return false;
  if (caught_) {
    held_.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
    return true;
  }
  if (type == QEvent::MouseButtonPress && stopButton_ && watched == stopButton_.data() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    caught_ = true;
    return true;
  }
  if (type == QEvent::KeyPress && IsAbortKey(*static_cast<QKeyEvent*>(event))) {
    caught_ = true;
    return true;
  }
  // Space on the focused stop button presses it, as on any button.
  if (type == QEvent::KeyPress && stopButton_ && watched == stopButton_.data() &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    caught_ = true;
    return true;
  }
  return false;
}

}  // namespace zurn
