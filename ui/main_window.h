#pragma once
// The program's main window "Velmora-[大话神仙]辅助": the account list, the log box with its
// log-file check box, the information panel with the cycle box, the tab pages with the quest
// list, the advertisement areas at the bottom, the hidden hosting-server panel, and the timers
// that drive the game work (core/main_timers.h).
//
// Controls sit where the window's design puts them; start-up then makes the window shorter and
// moves the bottom panel up into the place of the advertisement group box it hides.
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/account_log.h"

class AccountInfoPanel;
class AccountListView;
class AccountManagerWindow;
class ActivityPanel;
class AdTicker;
class CharacterPages;
class QAction;
class QMenu;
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
class TrayIcon;
struct AccountSession;
struct QuestListRow;
class MainWindow;

// Windows with code of their own that the menus and buttons open; a hook not installed opens
// nothing. The settings window is shown once and raised when open already.
extern std::function<void(MainWindow&)> g_open_settings_window;
extern std::function<void(MainWindow&)> g_open_debug_window;
// One pass of the quest-only mode, which ends before its next request once stop_requested()
// holds; tests replace it.
extern std::function<void(AccountSession&, const std::function<bool()>& stop_requested)>
    g_quest_only_pass;

// The one way out of the program: every wait ends from here on, then the event loop returns.
void EndProgram();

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

  // Menus and buttons.
  void OnExitMenu();
  void OnSettingsMenu();
  void OnLookupMenu() {}
  void OnAboutMenu();
  void OnTestMenu();
  void OnSettingsButton();
  void OnClearLogButton();
  // The account list: without a current row no menu; otherwise the menu takes the row's
  // session for the command chosen from it, and pops up at `global`. False when no menu shows.
  bool OnAccountListRightClick(QPoint global);
  void OnAccountRowChanged();
  // The account menu's commands, on the session the menu was opened for.
  void OnAccountSettingsMenu();
  void OnRefreshMenu();
  void OnReenterGameMenu();
  void OnOpenWebGameMenu();
  void OnStartWorkMenu();
  void OnPauseWorkMenu();
  void OnStopWorkMenu();
  void OnLeaveGameMenu();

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
  // The status bar's six parts, 0 to 5; part 5 holds the version text.
  static constexpr int kStatusParts = 6;
  QLabel* statusPart(int part) const;
  // The advertisement ticker's timers: the scroll (idle until the first fetch) and the
  // two-hourly refresh.
  QTimer* adScrollTimer() const { return ad_scroll_timer_; }
  QTimer* adTimer() const { return ad_timer_; }
  // The ticker's frame in the bottom panel, which clips it, and the ticker.
  QFrame* adTickerFrame() const { return ad_ticker_frame_; }
  AdTicker* adTicker() const { return ad_ticker_; }
  // One step of the ticker: up a pixel; a line that left the frame makes way for the next one
  // at the frame's bottom; a line at the top rests.
  void OnAdScrollTimer();
  // The two-hourly refresh of the advertisement lines.
  void OnAdTimer();
  QFrame* hostingPanel() const { return hosting_panel_; }
  QComboBox* hostingServerBox() const { return hosting_server_box_; }
  QMenu* accountMenu() const { return account_menu_; }
  QPushButton* hostingButton() const { return hosting_button_; }
  QAction* hostToServerAction() const { return host_to_server_action_; }
  QAction* stopHostingAction() const { return stop_hosting_action_; }
  AccountInfoPanel* infoPanel() const { return info_panel_; }
  CharacterPages* characterPages() const { return character_pages_; }

  // The countdown texts, the quest-only mode and the shout.
  void OnDisplayTimer();
  void OnQuestOnlyButton();
  void OnQuestTimer();
  void OnShoutButton();
  void OnShoutTimer();
  QPushButton* questOnlyButton() const { return quest_only_button_; }
  QTimer* questTimer() const { return quest_timer_; }
  QTimer* displayTimer() const { return display_timer_; }
  QLineEdit* shoutTextBox() const { return shout_text_box_; }
  QLineEdit* shoutIntervalBox() const { return shout_interval_box_; }
  QPushButton* shoutButton() const { return shout_button_; }
  QTimer* shoutTimer() const { return shout_timer_; }
  // Out of sight and back: minimising hides the window behind the tray icon, the hot key
  // toggles it, a click on the icon brings it back.
  void OnMainWindowPositionChanged();
  void OnTrayEvent();
  void OnHotKeyPressed();
  // A hot key ended without a new one: a window hidden without a tray icon gets one (or shows).
  void OnHotKeyReleased();
  QString TrayToolTip() const;
  // Tests put a stand-in for the desktop's tray here.
  void UseTrayIcon(std::unique_ptr<TrayIcon> tray);
  TrayIcon* trayIcon() const { return tray_.get(); }
  // Whether a quest-only pass is under way.
  bool QuestPassRunning() const { return quest_pass_running_; }

  // Start-up's arrangement: the advertisement group box hidden, the bottom panel in its place
  // and the window as high as its contents.
  void FoldAdGroup();

  // Replaces the rows of "任务_列表框".
  void FillQuestList(const std::vector<QuestListRow>& rows);

  // LogBox
  void AppendLogLines(std::string_view lines) override;
  bool WriteLogFileTicked() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildMenus();
  void BuildAccountMenu();
  void InstallRefreshers();
  // Runs `command` on the session the account menu was opened for, if it is still listed.
  void OnMenuSession(const std::function<void(AccountSession&)>& command);
  // Selects the session's row for the windows that work on g_selected_account and opens the
  // settings window.
  void SelectAndOpenSettings(int32_t row);
  QWidget* BuildUpperArea(QWidget* parent);
  QGroupBox* BuildAccountGroup();
  QTabWidget* BuildMainTabs();
  QWidget* BuildQuestPage();
  QWidget* BuildActivityPage();
  QWidget* BuildShoutPage();
  void BuildModeTimers();
  // The mode is over: caption back, timer stopped; the row is given back once no pass runs.
  void EndQuestOnlyMode();
  // The shout interval in ms, 0 when the box holds no positive number.
  int ShoutPeriodMs() const;
  // `grown`: how much lower than in the design the areas start.
  void BuildBottomAreas(QWidget* parent, int grown);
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
  std::vector<QLabel*> status_parts_;
  QTimer* ad_scroll_timer_ = nullptr;
  QTimer* ad_timer_ = nullptr;
  QFrame* ad_ticker_frame_ = nullptr;
  AdTicker* ad_ticker_ = nullptr;
  QFrame* hosting_panel_ = nullptr;
  QComboBox* hosting_server_box_ = nullptr;
  QTimer* execute_timer_ = nullptr;
  QTimer* second_timer_ = nullptr;
  QTimer* cycle_timer_ = nullptr;
  QTimer* pulse_timer_ = nullptr;
  QTimer* display_timer_ = nullptr;
  QTimer* quest_timer_ = nullptr;
  QTimer* shout_timer_ = nullptr;
  QPushButton* quest_only_button_ = nullptr;
  QLineEdit* shout_text_box_ = nullptr;
  QLineEdit* shout_interval_box_ = nullptr;
  QPushButton* shout_button_ = nullptr;
  // The session the quest-only mode started on; its passes work on it alone.
  std::weak_ptr<AccountSession> quest_session_;
  bool quest_pass_running_ = false;
  // The mode was stopped while a pass ran: the pass ends after its current request.
  bool quest_stop_requested_ = false;
  std::unique_ptr<GlobalHotKey> hot_key_;
  std::unique_ptr<TrayIcon> tray_;
  AccountInfoPanel* info_panel_ = nullptr;
  ActivityPanel* activity_panel_ = nullptr;
  CharacterPages* character_pages_ = nullptr;
  QPushButton* hosting_button_ = nullptr;
  QMenu* account_menu_ = nullptr;
  QAction* host_to_server_action_ = nullptr;
  QAction* stop_hosting_action_ = nullptr;
  QAction* hosting_separator_ = nullptr;
  // The session of the row the account menu was opened on.
  std::weak_ptr<AccountSession> menu_session_;
  QPointer<AccountManagerWindow> account_manager_;
  QPointer<LoginBrowserWindow> login_browser_;
  bool asking_to_close_ = false;
};
