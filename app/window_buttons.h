#pragma once
// The main window's buttons with their own keys: TMainButton ("&Start Scan",
// "&Exit") hands keys to the main window and cycles Tab between Start, Exit and
// the target box; TResumeButton ("&Continue", "Restart S&can") leaves the results.
// All of them draw a frame inside while they have the keyboard focus.

#include <QPushButton>

namespace zurn {

class TScanWindow;

// A push button that shows the keyboard focus whatever the style does: which
// button Enter or Space will press is always visible.
class FocusFramedButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TMainButton : public FocusFramedButton {
  Q_OBJECT
 public:
  TMainButton(const QString& text, TScanWindow& window, QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TScanWindow& window_;
};

class TResumeButton : public FocusFramedButton {
  Q_OBJECT
 public:
  TResumeButton(const QString& text, TScanWindow& window, QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TScanWindow& window_;
};

}  // namespace zurn
