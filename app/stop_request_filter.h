#pragma once
// Takes a stop request out of the pending input while a scan runs: the stop
// button's mouse press, Space on the focused stop button, or one of the abort
// keys (A, a, Enter, Esc, Alt+A). A modal box opened while the poll dispatches
// is never filtered.
// Everything else is delivered normally; input that arrives after the stop
// request is held back and posted again, so it waits for the next poll.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

namespace zurn {

class StopRequestFilter : public QObject {
  Q_OBJECT
 public:
  // Processes the pending events once, without waiting. True when a stop
  // request was among them.
  static bool Poll(QWidget* stopButton);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  StopRequestFilter(QWidget* stopButton, int loopLevel) : stopButton_(stopButton), loopLevel_(loopLevel) {}

  QPointer<QWidget> stopButton_;
  int loopLevel_;  // event loops running when the poll began
  bool caught_ = false;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace zurn
