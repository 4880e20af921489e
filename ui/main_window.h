#pragma once
// The program's main window "Velmora-[大话神仙]辅助": the account list, the log box with its
// log-file check box, and the information panel with the cycle box.
#include <QMainWindow>

#include <memory>
#include <string_view>

#include "core/account_log.h"

class AccountListView;
class GlobalHotKey;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class MainWindow : public QMainWindow, public LogBox {
  Q_OBJECT

 public:
  static constexpr int kDesignWidth = 761;
  static constexpr int kDesignHeight = 620;
  // The log box drops its oldest lines beyond this.
  static constexpr int kLogBoxMaxLines = 5000;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  AccountListView* accountList() const { return account_list_; }
  QPlainTextEdit* logBox() const { return log_box_; }
  QCheckBox* writeLogFileCheck() const { return write_log_file_check_; }
  QLineEdit* cycleMinutesBox() const { return cycle_minutes_box_; }
  QLabel* hotKeyLabel() const { return hot_key_label_; }
  GlobalHotKey* hotKey() const { return hot_key_.get(); }

  // LogBox
  void AppendLogLines(std::string_view lines) override;
  bool WriteLogFileTicked() const override;

 private:
  QGroupBox* BuildAccountGroup();
  QGroupBox* BuildInfoPanel();

  AccountListView* account_list_ = nullptr;
  QLabel* hot_key_label_ = nullptr;
  QCheckBox* write_log_file_check_ = nullptr;
  QPlainTextEdit* log_box_ = nullptr;
  QLineEdit* cycle_minutes_box_ = nullptr;
  std::unique_ptr<GlobalHotKey> hot_key_;
};
