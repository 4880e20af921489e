/*
 * Keeps one installed registrar and forwards to it; with none, registering gives 0 and
 * unregistering gives false.
 */
#include "platform/hot_key.h"

namespace {
HotKeyRegistrar* g_registrar = nullptr;
}  // namespace

void SetHotKeyRegistrar(HotKeyRegistrar* registrar) { g_registrar = registrar; }
HotKeyRegistrar* CurrentHotKeyRegistrar() { return g_registrar; }

int RegisterHotKey(int index) { return g_registrar ? g_registrar->Register(index) : 0; }
bool UnregisterHotKey(int id) { return g_registrar && g_registrar->Unregister(id); }
