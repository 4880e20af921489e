#pragma once
// The settings window "挂机设置": edits the automation settings of the account that was selected
// when it was created, and writes them to that account's settings file on 保存. At most one
// exists; it is modeless and owned by the main window.
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/settings_lists.h"
#include "core/account_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
struct AccountSession;

class SettingsWindow : public QWidget {
 public:
  // Controls side by side in a group, each at least as wide as the design gives it.
  struct RowItem {
    QWidget* widget;
    int width;
  };
  struct Row {
    int x;
    int y;
    std::vector<RowItem> items;
  };

  explicit SettingsWindow(QWidget* owner = nullptr);
  ~SettingsWindow() override;

  // Fills every control from the record of the account g_selected_account names; without one
  // it says "请选择当前角色" and keeps the form's own contents.
  void OnSettingsWindowCreated();
  void OnSettingsSaveButton();
  void OnSettingsCancelButton();
  // The hot-key "设置" button; registering the chosen key is the tray's business.
  void OnHotKeySetButton();

  // Rebuilds "主线图框" for the town chosen in "主线地图框"; with "仅显示已过副本" ticked it asks
  // the game for the town's missions first and waits for them.
  void FillMissionCombo();
  void ShowShopCategoryGoods();
  void OnBossListRowChanged();
  void OnBossEditorChanged(int column);
  void OnBossModifyButton();
  void OnFilterModifyButton();
  void OnDeleteMaterialButton();
  void OnAddMaterialButton();

  // A refill of the mission box waits for the game's answer.
  bool MissionRefillWaiting() const { return waits_ > 0; }

  // The session the window edits; null without one or once it left the account list.
  std::shared_ptr<AccountSession> LiveAccount() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Rule { kCheck, kNumber, kText, kPosition, kData };
  struct Binding {
    QWidget* widget = nullptr;
    Rule rule = Rule::kCheck;
    int32_t AccountSettings::*number = nullptr;
    std::string AccountSettings::*text = nullptr;
    int offset = 0;  // position rule: position = value + offset
  };

  void BuildBasicPage1(QWidget* page);
  void BuildBasicPage2(QWidget* page);
  void BuildActivityPage(QWidget* page);
  void BuildBattlePage(QWidget* page);
  void BuildMysteryPage(QWidget* page);
  void BuildMaterialPage(QWidget* page);

  QCheckBox* Check(const char16_t* name, const char16_t* caption, int32_t AccountSettings::*field);
  QLineEdit* Number(const char16_t* name, const char16_t* text, int32_t AccountSettings::*field);
  QLineEdit* Text(const char16_t* name, const char16_t* text, std::string AccountSettings::*field);
  QComboBox* Position(const char16_t* name, const QStringList& items, int offset,
                      int32_t AccountSettings::*field);
  QComboBox* Data(const char16_t* name, const char16_t* preset, int32_t AccountSettings::*field);

  // A choice box whose list did not hold the field's value when the window was filled (a
  // partner, research or town the account's lists or the game tables lack, a number outside
  // the items): until the box changes, saving gives the field that value back.
  struct KeptChoice {
    QComboBox* box = nullptr;
    int32_t AccountSettings::*field = nullptr;
    int32_t value = 0;
  };

  // Widens every control to its text and items, its group and the window with it.
  void Fit();
  void FillControls(const AccountSettings& settings);
  void KeepUnlistedChoices(const AccountSettings& settings);
  void StoreControls(AccountSettings& settings) const;
  void SetMissionItems(const ChoiceList& items);
  // Destroys the window once no refill of it waits any more.
  void Release();

  std::weak_ptr<AccountSession> account_;
  std::vector<Binding> bindings_;
  std::vector<KeptChoice> kept_choices_;
  // The material and filter lists as filled: what their rows do not show is saved from these.
  Json filled_materials_;
  Json filled_filter_rules_;
  bool filling_ = false;
  // Refills of the mission box: the newest one wins; waits still running keep the window alive.
  uint64_t mission_generation_ = 0;
  int waits_ = 0;
  bool release_pending_ = false;

  std::vector<Row> rows_;
  QTabWidget* tabs_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  QComboBox* hot_key_combo_ = nullptr;
  QCheckBox* hide_icon_check_ = nullptr;
  QComboBox* heroes_war_buff_combo_ = nullptr;
  QRadioButton* single_mode_radio_ = nullptr;
  QRadioButton* sweep_mode_radio_ = nullptr;
  QRadioButton* highest_radio_ = nullptr;
  QRadioButton* custom_radio_ = nullptr;
  QComboBox* formation_combo_ = nullptr;
  QComboBox* attack_combo_ = nullptr;
  QComboBox* map_combo_ = nullptr;
  QComboBox* hero_town_combo_ = nullptr;
  QComboBox* mission_combo_ = nullptr;
  QCheckBox* passed_check_ = nullptr;
  std::vector<QComboBox*> partner_combos_;
  QListWidget* mystery_list_ = nullptr;
  QPlainTextEdit* mystery_goods_box_ = nullptr;
  QTreeWidget* boss_list_ = nullptr;
  QGroupBox* boss_editor_group_ = nullptr;
  QCheckBox* boss_experience_check_ = nullptr;
  QCheckBox* boss_ingots_check_ = nullptr;
  QComboBox* boss_level_combo_ = nullptr;
  std::vector<QLineEdit*> boss_edits_;  // columns 4 to 7
  QTreeWidget* material_list_ = nullptr;
  QRadioButton* suit_radio_ = nullptr;
  QComboBox* suit_combo_ = nullptr;
  QComboBox* material_combo_ = nullptr;
  QLineEdit* material_count_box_ = nullptr;
  QTreeWidget* filter_list_ = nullptr;
  QLineEdit* filter_level_box_ = nullptr;
};

// Creates and fills the window for g_selected_account, or only raises the open one (which keeps
// the account it was filled for).
void ShowSettingsWindow(QWidget* owner);
// The open window, or null.
SettingsWindow* CurrentSettingsWindow();
// The main window's settings commands open this window.
void InstallSettingsWindow();
