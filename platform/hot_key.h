#pragma once
// The one program-wide hot key: a function key without modifier keys. The user interface
// installs the registrar that grabs the key from the desktop (GlobalHotKey); tests install one
// of their own. Without a registrar nothing is registered.

class HotKeyRegistrar {
 public:
  virtual ~HotKeyRegistrar() = default;
  // Registers the function key F<index>; returns an id other than 0, or 0 when it failed.
  virtual int Register(int index) = 0;
  // Releases a key that Register gave out; false when that failed.
  virtual bool Unregister(int id) = 0;
};

void SetHotKeyRegistrar(HotKeyRegistrar* registrar);
HotKeyRegistrar* CurrentHotKeyRegistrar();

// Through the installed registrar: the id, or 0 when none is installed or the key was refused.
int RegisterHotKey(int index);
bool UnregisterHotKey(int id);
