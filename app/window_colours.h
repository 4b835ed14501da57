#pragma once
// The colours the main window and its panels set themselves.

#include <QColor>

namespace zurn {

inline QColor WindowGrey() { return QColor(192, 192, 192); }
inline QColor InactiveTextGrey() { return QColor(160, 160, 160); }

}  // namespace zurn
