/*
 * Lays out the account information group box from fixed design coordinates and fills it from one
 * AccountSession. When the group's title is taller than the design's 16 pixels, every widget moves
 * down by the same shift. Multi-line captions and values are PitchLabels, so the rows of separate
 * labels meet at the same 12-pixel steps. Show takes its texts from AccountInfoTextsOf and its
 * numbers from session.player, and it overwrites every value label and gauge.
 */
#include "ui/account_info_panel.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

#include "core/account_session.h"
#include "core/panel_texts.h"
#include "platform/text_codec.h"
#include "ui/gauge_board.h"

namespace {

// The board's stamina maximum is fixed; the player record has none that the game fills here.
constexpr int kStaminaMaximum = 200;
// Below the value labels and right of the money label.
constexpr int kCycleLeft = 300;
// Row 185 lies below the value columns, whose lowest label ends at 184.
constexpr int kCycleTop = 185;
constexpr int kDesignWidth = 455;
constexpr int kDesignHeight = 200;

// PitchLabel splits only on '\n', so without this step each line would keep a trailing '\r'.
QString Lines(std::string_view text) {
  QString lines = TextToQString(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return lines;
}

}  // namespace

// Line i is drawn at y = i × 12. For example, "a\n\nb" puts a at 0, an empty line at 12 and b at
// 24, so blank lines make the 24-pixel row steps of the design. Each rect is at least the font's
// height tall, so a tall font is not clipped, though its lines may overlap.
void PitchLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QStringList lines = text().split(QLatin1Char('\n'));
  const int height = std::max(kLinePitch, fontMetrics().height());
  for (int i = 0; i < lines.size(); ++i) {
    painter.drawText(QRect(0, i * kLinePitch, width(), height), Qt::AlignLeft | Qt::AlignTop,
                     lines[i]);
  }
}

AccountInfoPanel::AccountInfoPanel(QWidget* parent)
    : QGroupBox(QStringLiteral(u"基本信息"), parent) {
  setObjectName(QStringLiteral(u"分组框1"));
  resize(kDesignWidth, kDesignHeight);
  // The design's rows start 16 pixels down; a taller title pushes them all below it.
  const int shift = std::max(0, contentsRect().top() - 16);
  // When lines is true, the label becomes a PitchLabel; otherwise it is a plain QLabel.
  auto label = [this, shift](const char16_t* name, const QString& text, QRect place, bool lines) {
    QLabel* l = lines ? new PitchLabel(text, this) : new QLabel(text, this);
    l->setObjectName(QString::fromUtf16(name));
    l->setGeometry(place.translated(0, shift));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
  };
  label(u"透明标签1",
        QStringLiteral(u"昵    称：\n\n等    级：\n\n经    验：\n\n生    命：\n\n体    力：\n\n元    宝：\n\n铜    钱："),
        {8, 16, 59, 160}, true);
  name_label_ = label(u"基本标签1", QStringLiteral("-\n\n-\n\n\n"), {67, 16, 117, 47}, true);
  auto board = [this, shift](const char16_t* name, QRect place) {
    auto* b = new GaugeBoard(this);
    b->setObjectName(QString::fromUtf16(name));
    b->setGeometry(place.translated(0, shift));
    return b;
  };
  // Tops 63, 86 and 109 sit about level with the caption rows at 64, 88 and 112 (经验, 生命, 体力).
  experience_board_ = board(u"经验画板", {67, 63, 113, 16});
  life_board_ = board(u"生命画板", {67, 86, 113, 16});
  stamina_board_ = board(u"体力画板", {67, 109, 113, 16});
  money_label_ = label(u"基本标签2", QStringLiteral("-\n\n-\n\n\n"), {67, 137, 116, 48}, true);
  label(u"透明标签3",
        QStringLiteral(u"排    名：\n\n战    力：\n\n声    望：\n\n阅    历：\n\n伙    伴：\n\n成    就：\n\n挑战次数："),
        {184, 16, 64, 160}, true);
  standing_label_ =
      label(u"基本标签3", QStringLiteral("0\n\n0\n\n0\n\n0\n\n0/1\n\n0"), {248, 16, 60, 168}, true);
  label(u"透明标签2",
        QStringLiteral(u"练功时间：\n\n拦经时间：\n\n取经时间：\n\n竞技时间：\n\n神秘商人：\n\n战斗时间：\n\n仙旅时间："),
        {312, 16, 64, 160}, true);
  // These tops roughly follow the 24-pixel caption rows 16, 40, 64, 88, 112, 136 and 160.
  const struct {
    const char16_t* name;
    int top;
  } times[] = {{u"练功时间", 16}, {u"拦经时间", 40}, {u"取经时间", 64}, {u"竞技时间", 87},
               {u"神秘时间", 111}, {u"战斗时间", 135}, {u"仙旅时间", 158}};
  // The loop runs time_labels_.size() times and indexes times, so the two must keep the same count
  // of 7.
  for (size_t i = 0; i < time_labels_.size(); ++i) {
    time_labels_[i] = label(times[i].name, QStringLiteral("00:00:00"), {376, times[i].top, 60, 16},
                            false);
  }

  // The cycle box between the two parts of its caption, on the free strip under the value
  // labels; further left than the design's place when the texts need the room.
  auto* cycle_caption = new QLabel(QStringLiteral(u"循环周期："), this);
  cycle_caption->setObjectName(QStringLiteral(u"周期标签"));
  QFont small = cycle_caption->font();
  small.setPixelSize(10);
  cycle_caption->setFont(small);
  auto* cycle_unit = new QLabel(QStringLiteral(u"分钟(检测执行周期)"), this);
  cycle_unit->setObjectName(QStringLiteral(u"周期单位标签"));
  cycle_unit->setFont(small);
  cycle_minutes_box_ = new QLineEdit(QStringLiteral("1"), this);
  cycle_minutes_box_->setObjectName(QStringLiteral(u"周期框"));
  cycle_minutes_box_->setFont(small);
  // Frameless, so that it reads as a word of the caption.
  cycle_minutes_box_->setFrame(false);
  cycle_minutes_box_->setAlignment(Qt::AlignCenter);
  const QFontMetrics metrics(small);
  const int caption_width = metrics.horizontalAdvance(cycle_caption->text()) + 1;
  const int box_width = std::max(metrics.horizontalAdvance(QStringLiteral("000")), 10);
  const int unit_width = metrics.horizontalAdvance(cycle_unit->text()) + 1;
  const int right = contentsRect().right() + 1;
  // The row starts at kCycleLeft unless the three widths would pass the contents' right edge. For
  // example, with right 450 and widths 50, 18 and 100, left becomes 282.
  const int left = std::min(kCycleLeft, right - caption_width - box_width - unit_width);
  const int top = kCycleTop + shift;
  const int height = std::max(14, metrics.height());
  cycle_caption->setGeometry(left, top, caption_width, height);
  cycle_minutes_box_->setGeometry(left + caption_width, top, box_width, height);
  cycle_unit->setGeometry(left + caption_width + box_width, top, unit_width, height);
  // The group is as high as its last row needs.
  setMinimumHeight(top + height + (kDesignHeight - contentsRect().bottom() - 1));
}

void AccountInfoPanel::Show(AccountSession& session) {
  const AccountInfoTexts texts = AccountInfoTextsOf(session);
  name_label_->setText(Lines(texts.name_and_level));
  money_label_->setText(Lines(texts.money));
  const PlayerInfo& p = session.player;
  DrawGauge(*experience_board_, p.experience, p.max_experience,
            GaugeCaption(p.experience, p.max_experience), 4);
  DrawGauge(*life_board_, p.health, p.max_health, GaugeCaption(p.health, p.max_health), 12);
  // The gauge always measures against the fixed maximum of 200, whatever the player record holds.
  DrawGauge(*stamina_board_, p.power, kStaminaMaximum, GaugeCaption(p.power, kStaminaMaximum), 2);
  // texts.times must hold at least as many entries as there are time labels.
  for (size_t i = 0; i < time_labels_.size(); ++i) time_labels_[i]->setText(TextToQString(texts.times[i]));
  standing_label_->setText(Lines(texts.standing));
}
