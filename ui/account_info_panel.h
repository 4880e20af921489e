#pragma once
// The group box "基本信息" (分组框1): one account's character at a glance. It keeps no state:
// ShowAccountInfo draws whichever account it is given over what was there.
#include <QGroupBox>
#include <QLabel>

#include <array>

class GaugeBoard;
class QLineEdit;
struct AccountSession;

// A label whose lines stand 12 pixels apart, so that the captions, values and time labels of
// the panel line up whatever the font's height.
class PitchLabel : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kLinePitch = 12;
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class AccountInfoPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit AccountInfoPanel(QWidget* parent = nullptr);

  void Show(AccountSession& session);

  QLineEdit* cycleMinutesBox() const { return cycle_minutes_box_; }
  GaugeBoard* experienceBoard() const { return experience_board_; }
  GaugeBoard* lifeBoard() const { return life_board_; }
  GaugeBoard* staminaBoard() const { return stamina_board_; }

 private:
  QLabel* name_label_ = nullptr;
  QLabel* money_label_ = nullptr;
  QLabel* standing_label_ = nullptr;
  std::array<QLabel*, 7> time_labels_{};
  GaugeBoard* experience_board_ = nullptr;
  GaugeBoard* life_board_ = nullptr;
  GaugeBoard* stamina_board_ = nullptr;
  QLineEdit* cycle_minutes_box_ = nullptr;
};
