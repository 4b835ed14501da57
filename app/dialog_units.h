#pragma once
// Dialog templates are laid out in dialog units: a quarter of the dialog font's
// average character width across, an eighth of its height down.

#include <QFont>
#include <QRect>

namespace zurn {

struct DialogBaseUnits {
  int charWidth = 0;   // average width of "A".."Z" and "a".."z", rounded
  int charHeight = 0;  // the font's height
};

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font);
QRect DialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);

// The font of templates that name "Helv" 8, and of those that name none.
QFont DialogFont();

}  // namespace zurn
