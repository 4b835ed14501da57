// Draws the program's banner "qqq" (395 x 65) and icon "ZURN_ICON" (32 x 32)
// as PNG files into the folder given as the only argument.

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Traces a shield inside r from the top centre to a shoulder 18% down on the right, curves to the
// bottom point, then mirrors back up the left side; for r = (14, 6, 44, 52) the shoulders sit at y
// = 6 + 9.36 = 15.36.
QPainterPath Shield(const QRectF& r) {
  QPainterPath path;
  path.moveTo(r.center().x(), r.top());
  path.lineTo(r.right(), r.top() + r.height() * 0.18);
  path.cubicTo(r.right(), r.top() + r.height() * 0.65, r.center().x() + r.width() * 0.2,
               r.bottom() - r.height() * 0.08, r.center().x(), r.bottom());
  path.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.08, r.left(),
               r.top() + r.height() * 0.65, r.left(), r.top() + r.height() * 0.18);
  path.closeSubpath();
  return path;
}

void DrawShieldWithZ(QPainter& p, const QRectF& r) {
  QLinearGradient fill(r.topLeft(), r.bottomRight());
  fill.setColorAt(0, QColor(220, 40, 40));
  fill.setColorAt(1, QColor(120, 0, 0));
  // The border width scales with the shield: 44 pixels wide gives 2.75, the 26-pixel icon shield
  // about 1.6.
  p.setPen(QPen(Qt::white, r.width() / 16));
  p.setBrush(fill);
  p.drawPath(Shield(r));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // The letter takes 62% of the shield's height and is drawn in a box raised by 6% of that height.
  font.setPixelSize(static_cast<int>(r.height() * 0.62));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(r.adjusted(0, -r.height() * 0.06, 0, 0), Qt::AlignCenter, QStringLiteral("Z"));
}

QImage Banner() {
  QImage image(395, 65, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 395, 0);
  sky.setColorAt(0, QColor(0, 0, 128));
  sky.setColorAt(1, QColor(0, 96, 160));
  p.fillRect(image.rect(), sky);
  // A scan line of small squares, like sectors being read.
  for (int i = 0; i < 24; ++i) {
    // Square i starts at x = 80 + 13i with alpha 40 + 8i, so the 24 squares run from x 80 to 379
    // and fade in from alpha 40 to 224.
    p.fillRect(QRect(80 + i * 13, 52, 9, 6), QColor(255, 255, 255, 40 + i * 8));
  }
  DrawShieldWithZ(p, QRectF(14, 6, 44, 52));
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setBold(true);
  title.setPixelSize(34);
  p.setFont(title);
  p.setPen(QColor(255, 220, 0));
  p.drawText(QPoint(76, 38), QStringLiteral("ZURN"));
  QFont line(QStringLiteral("DejaVu Sans"));
  line.setPixelSize(12);
  p.setFont(line);
  p.setPen(Qt::white);
  p.drawText(QPoint(186, 22), QStringLiteral("Quornell Pelidrax"));
  p.drawText(QPoint(186, 39), QStringLiteral("Macro virus scanner"));
  return image;
}

QImage Icon() {
  // ARGB with a transparent fill keeps the corners outside the shield clear; the banner can use
  // RGB32 because its gradient covers every pixel.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawShieldWithZ(p, QRectF(3, 1, 26, 30));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: wzurn-draw-artwork FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The && skips the icon when the banner fails to save, so exit status 1 means at least one file
  // was not written.
  const bool ok = Banner().save(folder + QStringLiteral("/qqq.png")) &&
                  Icon().save(folder + QStringLiteral("/ZURN_ICON.png"));
  return ok ? 0 : 1;
}
