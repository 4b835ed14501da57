#pragma once
// TVirusListDialog ("ZURN_VIRLIST"): every virus the loaded database handles,
// numbered, once each, in byte order, marked removable or not, with the total.

#include <QDialog>
#include <functional>
#include <string>

#include "engine/signatures/virus_table.h"

class QLabel;
class QListWidget;

namespace zurn {

inline constexpr int kIdVirusList = 350;
inline constexpr int kIdVirusTotal = 351;

// One line of the list: the number right-aligned in 5 characters, ". ", the
// name, blanks until the measured line is wider than 200 pixels (at least
// one), a tab and the removability.
QString VirusListLine(int number, const std::string& name,
                      const std::function<int(const QString&)>& measure);

class TVirusListDialog : public QDialog {
  Q_OBJECT
 public:
  // The table is only read: the list is built on a copy of its names.
  TVirusListDialog(const VirusTable& table, QWidget* parent);

  QListWidget* list() const { return list_; }
  QLabel* total() const { return total_; }

 private:
  QListWidget* list_ = nullptr;
  QLabel* total_ = nullptr;
};

}  // namespace zurn
