#pragma once
// Drawing boards with a value-of-maximum bar and its caption: the panel's experience, life and
// stamina, the backpack's fill and the world boss's life.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string_view>

// What a board shows stays on it until the next DrawGauge for that board.
class GaugeBoard : public QWidget {
  Q_OBJECT

 public:
  explicit GaugeBoard(QWidget* parent = nullptr);
  const QImage& picture() const { return picture_; }
  void SetPicture(QImage picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// The strip every bar is cut from: 19 pictures of 20x37, four to a row, each a light upper half
// over a saturated lower half. 0 gold, 2 yellow-green, 4 green, 12 red; the rest pale or grey
// variants and blue, teal and magenta bars.
inline constexpr int kGaugePictureCount = 19;
inline constexpr int kGaugePictureWidth = 20;
inline constexpr int kGaugePictureHeight = 37;
const QImage& GaugePictureStrip();
// Picture n of the strip (a copy); an empty image for a number outside it.
QImage GaugePicture(int n);

// Where a board's caption starts: x the point size of its font, 1 pixel below the top.
QPoint GaugeCaptionOrigin(const QWidget& board);

// Where and in which font a caption is drawn: at the origin above in the board's font when it
// fits; a caption too long for the board starts at its left edge and then gets smaller, so that
// its digits are never cut.
struct GaugeCaptionPlace {
  QPoint origin;
  QFont font;
};
GaugeCaptionPlace PlaceGaugeCaption(const QWidget& board, const QString& caption);

// Redraws the board: the picture stretched to value/maximum of its width (no bar for a value or
// maximum of 0 or below, a full bar above the maximum) and the caption over it.
void DrawGauge(GaugeBoard& board, int64_t value, int64_t maximum, std::string_view caption,
               int picture);
