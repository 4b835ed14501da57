#pragma once
// The main window's buttons with their own keys: TMainButton ("&Start Scan",
// "&Exit") hands keys to the main window and cycles Tab between Start, Exit and
// the target box; TResumeButton ("&Continue", "Restart S&can") leaves the results.

#include <QPushButton>

namespace zurn {

class TScanWindow;

class TMainButton : public QPushButton {
  Q_OBJECT
 public:
  TMainButton(const QString& text, TScanWindow& window, QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TScanWindow& window_;
};

class TResumeButton : public QPushButton {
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
