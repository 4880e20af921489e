#pragma once
// The program's icon, in 48, 32 and 16 pixels, for its windows and its tray icon.
#include <QIcon>

QIcon ProgramIcon();
