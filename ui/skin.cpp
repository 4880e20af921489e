/*
 * Restyles the whole application: sets the Fusion style when it can be created, then takes the
 * current style's standard palette and shifts the hue and scales the saturation and brightness of
 * every color in every group and role.
 */
#include "ui/skin.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

namespace {

// Grows or shrinks the value by a percentage, clamped to 0–255; for example, 200 at +50 gives 300,
// which becomes 255.
int Scaled(int value, int percent) { return std::clamp(value * (100 + percent) / 100, 0, 255); }

QColor Adjusted(const QColor& color, int hue_degrees, int saturation_percent,
                int brightness_percent) {
  int h = 0, s = 0, v = 0, a = 0;
  color.getHsv(&h, &s, &v, &a);
  // Grays have no hue (-1), so they are returned untouched, including their saturation and
  // brightness.
  if (h < 0) return color;
  // Wraps negative shifts, so a hue of 10 shifted by -30 becomes 340.
  h = ((h + hue_degrees) % 360 + 360) % 360;
  return QColor::fromHsv(h, Scaled(s, saturation_percent), Scaled(v, brightness_percent), a);
}

}  // namespace

void ApplySkin(int hue_degrees, int saturation_percent, int brightness_percent) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
  }
  QPalette palette = QApplication::style()->standardPalette();
  for (int group = 0; group < QPalette::NColorGroups; ++group) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto g = static_cast<QPalette::ColorGroup>(group);
      const auto r = static_cast<QPalette::ColorRole>(role);
      palette.setColor(g, r, Adjusted(palette.color(g, r), hue_degrees, saturation_percent,
                                      brightness_percent));
    }
  }
  QApplication::setPalette(palette);
}
