/*
 * Builds the "其他" page as three rows, each a caption and a countdown label, placed with
 * DesignPage::Put; the world boss gauge shares the first row. The caption column widens to fit its
 * widest caption, and the value column and board move right with it. Each Show method refreshes
 * only its own row from the given session.
 */
#include "ui/activity_panel.h"

#include <QLabel>

#include <algorithm>

#include "core/account_session.h"
#include "core/format_seconds.h"
#include "platform/text_codec.h"
#include "replies/events/heroes_war_replies.h"
#include "replies/events/world_boss_replies.h"
#include "ui/gauge_board.h"

namespace {

// One row per activity, 24 pixels apart as the information panel's time labels.
constexpr int kFirstRowTop = 34;
constexpr int kRowPitch = 24;
constexpr int kCaptionLeft = 8;
constexpr int kValueLeft = 72;
constexpr int kBoardLeft = 140;

}  // namespace

ActivityPanel::ActivityPanel(QTabWidget& tabs) : DesignPage(tabs) {
  const char16_t* const names[] = {u"BOSS时间", u"多人时间", u"群战时间"};
  // The values and the board move right when a caption needs more room than the design's.
  int caption_width = kValueLeft - kCaptionLeft;
  for (const char16_t* name : names) {
    const QString caption = QString::fromUtf16(name) + QStringLiteral(u"：");
    caption_width = std::max(caption_width, fontMetrics().horizontalAdvance(caption) + 1);
  }
  const int value_left = kCaptionLeft + caption_width;
  // The board keeps its 68-pixel offset from the values. For example, a 70-pixel caption column
  // puts the values at 78 and the board at 146.
  const int board_left = value_left + (kBoardLeft - kValueLeft);
  int top = kFirstRowTop;
  // The lambda captures top by reference and advances it 24 pixels per call, so the order of the
  // calls below fixes the row order.
  auto row = [&](const char16_t* name) {
    auto* caption = new QLabel(QString::fromUtf16(name) + QStringLiteral(u"："));
    Put(caption, {kCaptionLeft, top, caption_width, 16});
    auto* value = new QLabel(QStringLiteral("00:00:00"));
    value->setObjectName(QString::fromUtf16(name));
    Put(value, {value_left, top, kBoardLeft - kValueLeft - 4, 16});
    top += kRowPitch;
    return value;
  };
  boss_time_label_ = row(names[0]);
  boss_board_ = new GaugeBoard;
  boss_board_->setObjectName(QStringLiteral(u"BOSS画板"));
  // The board uses kFirstRowTop, not top, so it stays on the boss row after top has moved on.
  Put(boss_board_, {board_left, kFirstRowTop, 113, 16});
  multiple_mission_time_label_ = row(names[1]);
  heroes_war_time_label_ = row(names[2]);
}

void ActivityPanel::ShowWorldBossStatus(const AccountSession& session) {
  const WorldBossStatusView view = WorldBossStatusOf(session);
  boss_time_label_->setText(TextToQString(view.time_text));
  DrawGauge(*boss_board_, view.value, view.maximum, view.caption, view.picture);
}

void ActivityPanel::ShowMultipleMissionTime(const AccountSession& session) {
  // The label shows the team dungeon countdown slot in FormatSeconds' form.
  multiple_mission_time_label_->setText(
      TextToQString(FormatSeconds(session.countdowns[CountdownSlot::team_dungeon])));
}

void ActivityPanel::ShowHeroesWarTime(const AccountSession& session) {
  heroes_war_time_label_->setText(TextToQString(HeroesWarTimeText(session)));
}
