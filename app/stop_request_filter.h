#pragma once
// Takes a stop request out of the pending input while a scan runs: the stop
// button's mouse press or one of the abort keys (A, a, Enter, Esc, Alt+A).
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
  explicit StopRequestFilter(QWidget* stopButton) : stopButton_(stopButton) {}

  QPointer<QWidget> stopButton_;
  bool caught_ = false;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace zurn
