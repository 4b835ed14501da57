#pragma once
// TProgressPopup: "Wait please..." while quiet mode checks its one file.

#include <QWidget>

namespace zurn {

class TProgressPopup : public QWidget {
  Q_OBJECT
 public:
  TProgressPopup();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zurn
