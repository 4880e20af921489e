#pragma once
// The main window's icon in the system tray, behind a small interface so that tests can stand
// in for a desktop's tray.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // False where the desktop has no system tray.
  virtual bool Available() const = 0;
  // Shows the icon with `tooltip`; setting it again replaces the tooltip.
  virtual void Set(const QString& tooltip) = 0;
  virtual void Remove() = 0;
  virtual bool IsSet() const = 0;
  // Runs on a left click, a left double click or a right click on the icon.
  std::function<void()> on_click;
};

// The desktop's tray through QSystemTrayIcon, with the program's icon.
class SystemTrayIcon : public QObject, public TrayIcon {
 public:
  SystemTrayIcon();
  ~SystemTrayIcon() override;
  bool Available() const override;
  void Set(const QString& tooltip) override;
  void Remove() override;
  bool IsSet() const override;

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
};
