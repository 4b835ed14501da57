#pragma once
// How big the main window is drawn for its font, and where it opens. The
// window's numbers were laid out for a 16-pixel system font (20 pixels with
// large fonts); a taller font grows the whole window by the same factor so
// that no button, panel or text is cut, and the window is placed so that its
// title bar and buttons stay on the screen it opens on.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zurn {

struct MainWindowLayout {
  bool largeFonts = false;  // the large-font places of the buttons and counters
  double scale = 1.0;       // every coordinate of the window is multiplied by this

  // How the client area differs from the layout's own size, in its units
  // (before scaling). Wider: the panels and lists take the width. Taller: the
  // result list takes the height. Lower than the layout: the compact form,
  // without the banner, with a shorter folder list and then a shorter result
  // list.
  int extraWidth = 0;
  int extraHeight = 0;
  bool compact = false;
  int browserCut = 0;
  int listCut = 0;

  int Scaled(int value) const;
  QRect Scaled(int x, int y, int width, int height) const;
  // How far the folder browser, everything below it, and everything below the
  // result list move down (negative: up) from their places in the layout's
  // own size.
  int BannerShift() const;
  int BelowBrowser() const;
  int BelowList() const;
};

// The layout's own client size, and the smallest client size of the compact
// form, in pixels.
QSize FullClientSize(const MainWindowLayout& layout);
QSize MinimumClientSize(const MainWindowLayout& layout);
// Sets the size fields of `layout` for a client area of `client` pixels.
void FitClientArea(MainWindowLayout& layout, QSize client);

// Large fonts from a 20-pixel font upwards; the factor from the font's height
// against the height the layout was made for, and from the widest button text
// against its button, never below 1.
MainWindowLayout ChooseMainWindowLayout(const QFont& font);

// Top-left corner of a window of `frame` size (title bar and borders
// included), centred on `available` and moved back inside it; a window larger
// than the area keeps its top-left corner (title bar, menu) on the screen.
QPoint PlaceOnScreen(QSize frame, const QRect& available);

}  // namespace zurn
