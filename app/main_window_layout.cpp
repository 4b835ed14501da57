#include "app/main_window_layout.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace zurn {
namespace {

constexpr int kNormalFontHeight = 16;
constexpr int kLargeFontHeight = 20;
// A button text needs its width and this much room for the button's frame.
constexpr int kButtonTextPadding = 12;
// The client area below the menu at the layout's own size, in its units: the
// panels' 7-pixel left margin is kept on the right and under the buttons.
constexpr int kOwnClientWidth = 382;
constexpr int kOwnClientHeight = 435;
// The compact form: the banner's height goes but for a small margin, and the
// folder list and the result list may lose this much each.
constexpr int kBannerHeight = 70;
constexpr int kCompactTop = 4;
constexpr int kMaxBrowserCut = 80;
constexpr int kMaxListCut = 46;

}  // namespace

int MainWindowLayout::Scaled(int value) const {
  return static_cast<int>(std::lround(value * scale));
}

QRect MainWindowLayout::Scaled(int x, int y, int width, int height) const {
  return QRect(Scaled(x), Scaled(y), Scaled(width), Scaled(height));
}

int MainWindowLayout::BannerShift() const { return compact ? kCompactTop - kBannerHeight : 0; }

int MainWindowLayout::BelowBrowser() const { return BannerShift() - browserCut; }

int MainWindowLayout::BelowList() const { return BelowBrowser() + extraHeight - listCut; }

QSize FullClientSize(const MainWindowLayout& layout) {
  return QSize(layout.Scaled(kOwnClientWidth), layout.Scaled(kOwnClientHeight));
}

QSize MinimumClientSize(const MainWindowLayout& layout) {
  return QSize(layout.Scaled(kOwnClientWidth),
               layout.Scaled(kOwnClientHeight - kBannerHeight + kCompactTop - kMaxBrowserCut - kMaxListCut));
}

void FitClientArea(MainWindowLayout& layout, QSize client) {
  const int width = static_cast<int>(std::floor(client.width() / layout.scale));
  const int height = static_cast<int>(std::floor(client.height() / layout.scale));
  layout.extraWidth = std::max(0, width - kOwnClientWidth);
  layout.compact = height < kOwnClientHeight;
  const int room =
      layout.compact ? height - (kOwnClientHeight - kBannerHeight + kCompactTop) : height - kOwnClientHeight;
  layout.extraHeight = std::max(0, room);
  const int deficit = std::max(0, -room);
  layout.browserCut = std::min(deficit, kMaxBrowserCut);
  layout.listCut = std::min(deficit - layout.browserCut, kMaxListCut);
}

MainWindowLayout ChooseMainWindowLayout(const QFont& font) {
  const QFontMetrics metrics(font);
  MainWindowLayout layout;
  layout.largeFonts = metrics.height() >= kLargeFontHeight;
  const int designHeight = layout.largeFonts ? kLargeFontHeight : kNormalFontHeight;
  double scale = static_cast<double>(metrics.height()) / designHeight;
  // The widest text in the narrowest button at the layout's own size.
  const int startWidth = layout.largeFonts ? 111 : 93;
  for (const char* text : {"Start Scan", "Stop Scan", "Continue", "Restart Scan"}) {
    const int need = metrics.horizontalAdvance(QString::fromLatin1(text)) + kButtonTextPadding;
    scale = std::max(scale, static_cast<double>(need) / startWidth);
  }
  scale = std::max(scale, static_cast<double>(metrics.horizontalAdvance(QStringLiteral("Exit")) +
                                              kButtonTextPadding) / 55);
  layout.scale = std::max(1.0, scale);
  return layout;
}

QPoint PlaceOnScreen(QSize frame, const QRect& available) {
  QPoint corner(available.x() + (available.width() - frame.width()) / 2,
                available.y() + (available.height() - frame.height()) / 2);
  corner.setX(std::min(corner.x(), available.right() + 1 - frame.width()));
  corner.setY(std::min(corner.y(), available.bottom() + 1 - frame.height()));
  corner.setX(std::max(corner.x(), available.x()));
  corner.setY(std::max(corner.y(), available.y()));
  return corner;
}

}  // namespace zurn
