#pragma once
// TPathPanel: one line with the path being scanned, abbreviated to fit.

#include <QWidget>
#include <string>

namespace zurn {

class TPathPanel : public QWidget {
  Q_OBJECT
 public:
  // pathBuffer: the scan run's path buffer, read at every paint.
  TPathPanel(const std::string& pathBuffer, QWidget* parent);

  uint16_t active = 0;  // 1: black text; 0: grey

  // The line as it is drawn (padded to 511 characters).
  std::string DisplayLine() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const std::string& pathBuffer_;
};

}  // namespace zurn
