/*
 * Builds the bar pictures once, as one cached strip, and draws value-of-maximum gauges into an
 * off-screen image that a GaugeBoard then paints unchanged. DrawGauge cuts its bar from the strip
 * with GaugePicture, stretches it to the filled fraction and lays the caption over it in the place
 * and font PlaceGaugeCaption chose. It then hands the image to SetPicture, which schedules a
 * repaint; between DrawGauge calls the board only repaints the last image.
 */
#include "ui/gauge_board.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/text_codec.h"

namespace {

struct Shade {
  int hue;  // -1: grey
  int saturation;
};

// The strip's colours in picture order; the gauges use 0, 2, 4 and 12.
constexpr Shade kShades[kGaugePictureCount] = {
    {45, 255}, {45, 90},  {75, 255},  {75, 90},  {120, 255}, {120, 90}, {-1, 0},
    {215, 255}, {215, 90}, {180, 255}, {180, 90}, {-1, 0},  {0, 255},  {0, 90},
    {300, 255}, {300, 90}, {-1, 0},    {30, 120}, {260, 120}};

// Each row of a picture is one colour, with no change across x. Cells fill left to right, four to
// a row, so 19 pictures take 5 rows and the twentieth cell stays transparent.
QImage BuildStrip() {
  constexpr int kPerRow = 4;
  const int rows = (kGaugePictureCount + kPerRow - 1) / kPerRow;
  QImage strip(kPerRow * kGaugePictureWidth, rows * kGaugePictureHeight,
               QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  for (int n = 0; n < kGaugePictureCount; ++n) {
    const Shade shade = kShades[n];
    const int left = n % kPerRow * kGaugePictureWidth;
    const int top = n / kPerRow * kGaugePictureHeight;
    for (int y = 0; y < kGaugePictureHeight; ++y) {
      const bool upper = y < kGaugePictureHeight / 2;
      // Light at the top, saturated from the middle down.
      const int saturation = upper ? shade.saturation * (y + 4) / (kGaugePictureHeight / 2 + 4) / 2
                                   : shade.saturation;
      // Below the middle the value falls by 2 a row: row 18 gives 230 and the last row, 36, gives
      // 194.
      const int value = upper ? 255 : 230 - (y - kGaugePictureHeight / 2) * 2;
      // Hue -1 marks grey: saturation 0 and the row's value less 40, so a grey bar is darker than
      // the coloured ones.
      const QColor colour = shade.hue < 0 ? QColor::fromHsv(0, 0, value - 40)
                                          : QColor::fromHsv(shade.hue, saturation, value);
      for (int x = 0; x < kGaugePictureWidth; ++x) strip.setPixelColor(left + x, top + y, colour);
    }
  }
  return strip;
}

}  // namespace

GaugeBoard::GaugeBoard(QWidget* parent) : QWidget(parent) {}

void GaugeBoard::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void GaugeBoard::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

const QImage& GaugePictureStrip() {
  // Built on the first call; every later call returns the same image.
  static const QImage strip = BuildStrip();
  return strip;
}

QImage GaugePicture(int n) {
  if (n < 0 || n >= kGaugePictureCount) return {};
  // Same four-to-a-row layout as BuildStrip: picture 6 is row 1, column 2, cut at x 40, y 37.
  return GaugePictureStrip().copy(n % 4 * kGaugePictureWidth, n / 4 * kGaugePictureHeight,
                                  kGaugePictureWidth, kGaugePictureHeight);
}

QPoint GaugeCaptionOrigin(const QWidget& board) {
  // The rounded point size is used as a pixel indent, so a 9-point font starts the caption 9
  // pixels in.
  return {static_cast<int>(std::lround(QFontInfo(board.font()).pointSizeF())), 1};
}

GaugeCaptionPlace PlaceGaugeCaption(const QWidget& board, const QString& caption) {
  GaugeCaptionPlace place{GaugeCaptionOrigin(board), board.font()};
  auto fits = [&] {
    return QFontMetrics(place.font).horizontalAdvance(caption) <= board.width() - place.origin.x();
  };
  if (fits()) return place;
  place.origin.setX(1);
  constexpr double kSmallestPoints = 5.0;
  // Half a point smaller per try, stopping at 5 points even if the caption still does not fit;
  // std::max takes a size of 5.3 to 5.0, not 4.8.
  while (!fits() && place.font.pointSizeF() > kSmallestPoints)
    place.font.setPointSizeF(std::max(kSmallestPoints, place.font.pointSizeF() - 0.5));
  return place;
}

void DrawGauge(GaugeBoard& board, int64_t value, int64_t maximum, std::string_view caption,
               int picture) {
  QImage image(board.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  if (value > 0 && maximum > 0) {
    // Clamped before scaling: a value far above its maximum must not overflow the width.
    const double ratio = std::clamp(static_cast<double>(value) / static_cast<double>(maximum),
                                    0.0, 1.0);
    // Truncated: a value of 1 of 1000 on a board 150 pixels wide gives width 0 and no bar.
    const int width = static_cast<int>(ratio * board.width());
    const QImage bar = GaugePicture(picture);
    if (width > 0 && !bar.isNull()) {
      painter.drawImage(QRect(0, 0, width, board.height()), bar);
    }
  }
  const QString text = TextToQString(caption);
  const GaugeCaptionPlace place = PlaceGaugeCaption(board, text);
  painter.setFont(place.font);
  painter.setPen(board.palette().color(QPalette::WindowText));
  const QPoint origin = place.origin;
  painter.drawText(QRect(origin, QSize(board.width() - origin.x(), board.height() - origin.y())),
                   Qt::AlignLeft | Qt::AlignTop, text);
  // The painter still works on the image, so it ends before the image is moved into the board.
  painter.end();
  board.SetPicture(std::move(image));
}
