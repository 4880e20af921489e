#pragma once
// The settings window's hot-key button: releases the registered key, registers the chosen one,
// and writes the choice into the account's settings file.
#include <cstdint>
#include <functional>
#include <memory>

struct AccountSession;

// `session` is the account the settings window edits (null once it is gone); `index` the
// chosen item (0 "无", n = Fn, -1 none); `hide_tray_icon` the check box's state.
void OnHotKeySetButton(const std::shared_ptr<AccountSession>& session, int32_t index,
                       bool hide_tray_icon);

// Runs after a registration ended without a new key taking its place, so that a window hidden
// without a tray icon is not left out of reach.
extern std::function<void()> g_on_hot_key_released;
