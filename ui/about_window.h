#pragma once
// The about window "关于": a banner, the about text (or the read-me file "必看说明.txt" of the run
// directory when it carries kReadmeMarker) and the button "确定". Start-up shows it last, and the
// menu item "关于" again; each time anew, modal over the main window.
#include <QDialog>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>

class MainWindow;
class QPlainTextEdit;

inline constexpr char kReadmeMarker[] = "Velmora使用说明";
inline constexpr char kReadmeFileName[] = "必看说明.txt";
// A bigger read-me is not shown.
inline constexpr size_t kReadmeLimit = 1024 * 1024;

// The about text: the program, its version and date, where new versions are found when the
// settings name a download site, and hints for new users.
std::string BuiltInAboutText();

// The read-me's text when the file can be read, is at most kReadmeLimit bytes and contains
// kReadmeMarker (letter case counts); otherwise nothing.
std::optional<std::string> ReadmeText(const QString& path);

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  explicit AboutWindow(QWidget* parent = nullptr);
  // Puts the read-me in the place of the about text when it qualifies.
  void OnAboutWindowCreated();
  void OnAboutOkClicked();
  QPlainTextEdit* textBox() const { return text_box_; }

 private:
  QPlainTextEdit* text_box_ = nullptr;
};

// Opens a new about window modally over `owner` and returns once it is closed.
void ShowAboutWindow(MainWindow& owner);
// Makes start-up and the menu item "关于" open it.
void InstallAboutWindow();
