/*
 * Grabs function keys on the X11 root window and turns their presses into the Pressed signal.
 * Register looks up the key code for the requested F key in the server's keyboard map, grabs it
 * under all four lock-modifier masks and records it under a new id. The native event filter,
 * installed by the constructor, matches each key press against the recorded codes. Unregister and
 * the destructor release the grabs. Without an X11 connection nothing is grabbed.
 */
#include "ui/global_hot_key.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"

namespace {

// X11 key symbols of F1..F35 are consecutive.
constexpr uint32_t kKeysymF1 = 0xFFBE;
constexpr int kHighestFunctionKey = 35;
// NumLock is Mod2 on every common keyboard map.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                   XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// A press with any of these held is not the hot key. Lock and Mod2 are left out, so CapsLock or
// NumLock never block it.
constexpr uint16_t kRealModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                    XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// These lines belong to no account, so they go through one default session built on the first
// call.
void LogHotKeyLine(const std::string& message) {
  static const AccountSession no_account;
  LogAccountLine(no_account, 0, message);
}

xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Walks every key code from min to max and every keysym column, returning the first code that
// carries the keysym. It returns 0 when none does or the mapping request fails; X11 key codes
// start at 8, so 0 never names a key.
uint8_t KeycodeOf(xcb_connection_t* c, uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const uint8_t first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> map(
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr));
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int per_code = map->keysyms_per_keycode;
  for (int code = 0; code < count; ++code) {
    for (int k = 0; k < per_code; ++k) {
      if (syms[code * per_code + k] == keysym) return static_cast<uint8_t>(first + code);
    }
  }
  return 0;
}

void Ungrab(xcb_connection_t* c, uint8_t keycode) {
  for (uint16_t mask : kLockMasks) xcb_ungrab_key(c, keycode, RootWindow(c), mask);
  // Flushed so that the server drops the grabs at once.
  xcb_flush(c);
}

}  // namespace

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  if (xcb_connection_t* c = X11Connection()) {
    // The grabs are released only while an X11 connection can still be reached.
    for (const auto& [id, keycode] : keycodes_) Ungrab(c, keycode);
  }
}

int GlobalHotKey::Register(int index) {
  const std::string name = "F" + std::to_string(index);
  xcb_connection_t* c = X11Connection();
  if (!c) {
    LogHotKeyLine("->热键" + name + "未注册：桌面不是X11，没有全局热键");
    return 0;
  }
  // F3 maps to the F1 keysym plus 2. An index of 0 or 36 skips the lookup and is logged as a key
  // that is not on the keyboard.
  uint8_t keycode = index >= 1 && index <= kHighestFunctionKey
                        ? KeycodeOf(c, kKeysymF1 + static_cast<uint32_t>(index - 1))
                        : 0;
  if (keycode == 0) {
    LogHotKeyLine("->热键" + name + "注册失败：键盘上没有这个键");
    return 0;
  }
  bool grabbed = true;
  for (uint16_t mask : kLockMasks) {
    // Each grab is checked; xcb_request_check waits for the server's answer to that request.
    xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, RootWindow(c), mask, keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(c, cookie));
    if (error) grabbed = false;
  }
  if (!grabbed) {
    // All four masks are ungrabbed, including those that succeeded, so a key grabbed under only
    // some masks is not kept.
    Ungrab(c, keycode);
    LogHotKeyLine("->热键" + name + "注册失败：已被其他程序占用");
    return 0;
  }
  // Ids start at 1 and only grow, so 0 is free to mean failure; registering the same key twice
  // gives two ids with one code.
  const int id = next_id_++;
  keycodes_[id] = keycode;
  return id;
}

bool GlobalHotKey::Unregister(int id) {
  auto it = keycodes_.find(id);
  if (it == keycodes_.end()) return false;
  if (xcb_connection_t* c = X11Connection()) Ungrab(c, it->second);
  keycodes_.erase(it);
  return true;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
  if (keycodes_.empty() || event_type != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The 0x7F mask clears the bit X sets on events sent by another client, so those presses match
  // too.
  if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
  auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
  if (press->state & kRealModifiers) return false;
  for (const auto& [id, keycode] : keycodes_) {
    if (press->detail == keycode) {
      // Returning true consumes the press. One signal is sent per press, whichever id matched.
      emit Pressed();
      return true;
    }
  }
  return false;
}
