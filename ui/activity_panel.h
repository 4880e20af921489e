#pragma once
// The page "其他" of the main window's tab control: the world boss's countdown and life, the
// team dungeon's and the heroes war's countdowns. The replies of those modules redraw it for the
// selected account; the display timer counts the labels down in between.
#include "ui/design_page.h"

class GaugeBoard;
class QLabel;
struct AccountSession;

class ActivityPanel : public DesignPage {
 public:
  explicit ActivityPanel(QTabWidget& tabs);

  void ShowWorldBossStatus(const AccountSession& session);
  void ShowMultipleMissionTime(const AccountSession& session);
  void ShowHeroesWarTime(const AccountSession& session);

  GaugeBoard* bossBoard() const { return boss_board_; }

 private:
  QLabel* boss_time_label_ = nullptr;
  QLabel* multiple_mission_time_label_ = nullptr;
  QLabel* heroes_war_time_label_ = nullptr;
  GaugeBoard* boss_board_ = nullptr;
};
