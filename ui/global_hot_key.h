#pragma once
// The program-wide hot key on the X11 desktop: the function key is grabbed on the root window
// (with every combination of NumLock and CapsLock, which X11 counts as modifiers) and its press
// is picked out of Qt's native events. A grab another program holds is logged and refused;
// where the desktop is not X11 (offscreen, Wayland without X11) nothing is grabbed and a log
// line says so.
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <map>

#include "platform/hot_key.h"

class GlobalHotKey : public QObject, public HotKeyRegistrar, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit GlobalHotKey(QObject* parent = nullptr);
  ~GlobalHotKey() override;

  int Register(int index) override;
  bool Unregister(int id) override;

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 signals:
  void Pressed();

 private:
  std::map<int, uint8_t> keycodes_;  // id -> grabbed key code
  int next_id_ = 1;
};
