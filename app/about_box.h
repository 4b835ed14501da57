#pragma once
// The about box ("ZURN_ABOUT"): the icon, the program's name and version, and
// the maker's notice.

#include <QDialog>

namespace zurn {

inline constexpr const char* kMakersNotice = "(c) 1997-2024 Quornell Pelidrax";

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent);
};

}  // namespace zurn
