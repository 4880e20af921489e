#pragma once
// The program's main window "Velmora-[大话神仙]辅助": the account list, the log box with its
// log-file check box, the information panel with the cycle box, the tab pages with the quest
// list, the advertisement areas at the bottom, the hidden hosting-server panel, and the timers
// that drive the game work (core/main_timers.h).
//
// Controls sit where the window's design puts them; start-up then makes the window shorter and
// moves the bottom panel up into the place of the advertisement group box it hides.
#include <QMainWindow>

#include <memory>
#include <string_view>
#include <vector>

#include "core/account_log.h"

class AccountListView;
class GlobalHotKey;
class LoginBrowserWindow;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
struct QuestListRow;

class MainWindow : public QMainWindow, public LogBox {
  Q_OBJECT

 public:
  static constexpr int kDesignWidth = 761;
  static constexpr int kDesignHeight = 620;
  // The log box drops its oldest lines beyond this.
  static constexpr int kLogBoxMaxLines = 5000;
  // Tops in the window's client area below the menus.
  static constexpr int kAdGroupTop = 428;
  static constexpr int kAdGroupHeight = 100;
  static constexpr int kBottomPanelDesignTop = 528;
  static constexpr int kBottomPanelHeight = 24;

  explicit MainWindow(QWidget* parent = nullptr);
  // The button "游戏登录": opens the account manager.
  void OnGameLoginButton();
  // The button "网页登录" opens the login browser beside the main window; the menu's "网页登陆"
  // opens it modal.
  LoginBrowserWindow* OnWebLoginButton();
  void OnWebLoginMenu();
  ~MainWindow() override;

  AccountListView* accountList() const { return account_list_; }
  QPlainTextEdit* logBox() const { return log_box_; }
  QCheckBox* writeLogFileCheck() const { return write_log_file_check_; }
  QLineEdit* cycleMinutesBox() const { return cycle_minutes_box_; }
  QLabel* hotKeyLabel() const { return hot_key_label_; }
  GlobalHotKey* hotKey() const { return hot_key_.get(); }
  QTabWidget* mainTabs() const { return main_tabs_; }
  QTreeWidget* questList() const { return quest_list_; }
  QGroupBox* adGroupBox() const { return ad_group_box_; }
  QFrame* bottomPanel() const { return bottom_panel_; }
  QFrame* hostingPanel() const { return hosting_panel_; }
  QComboBox* hostingServerBox() const { return hosting_server_box_; }

  // Replaces the rows of "任务_列表框".
  void FillQuestList(const std::vector<QuestListRow>& rows);

  // LogBox
  void AppendLogLines(std::string_view lines) override;
  bool WriteLogFileTicked() const override;

 private:
  QWidget* BuildUpperArea(QWidget* parent);
  QGroupBox* BuildAccountGroup();
  QGroupBox* BuildInfoPanel();
  QTabWidget* BuildMainTabs();
  QWidget* BuildQuestPage();
  void BuildBottomAreas(QWidget* parent);
  void BuildTimers();

  // The timers' slots; the routines they run are g_main_timer_ticks.
  void ExecuteTick();
  void SecondTick();
  void CycleTick();
  void PulseTick();

  AccountListView* account_list_ = nullptr;
  QLabel* hot_key_label_ = nullptr;
  QCheckBox* write_log_file_check_ = nullptr;
  QPlainTextEdit* log_box_ = nullptr;
  QLineEdit* cycle_minutes_box_ = nullptr;
  QTabWidget* main_tabs_ = nullptr;
  QTreeWidget* quest_list_ = nullptr;
  QGroupBox* ad_group_box_ = nullptr;
  QFrame* bottom_panel_ = nullptr;
  QFrame* hosting_panel_ = nullptr;
  QComboBox* hosting_server_box_ = nullptr;
  QTimer* execute_timer_ = nullptr;
  QTimer* second_timer_ = nullptr;
  QTimer* cycle_timer_ = nullptr;
  QTimer* pulse_timer_ = nullptr;
  std::unique_ptr<GlobalHotKey> hot_key_;
};
