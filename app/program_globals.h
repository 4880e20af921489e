#pragma once
// The program's global records as a whole: InitGlobals makes every one of them empty before the
// main window exists, FreeGlobals lets them go when the program ends. The records themselves
// are declared beside their owners (g_sessions in core/account_list.h, g_app in
// core/app_record.h, g_browser_qq in login/web_login.h, ...).

void InitGlobals();
// Releases every session with all its members (its game socket goes with it, unsignalled), then
// the other records, and lets go of the run directory. Nothing is sent; nothing is logged.
void FreeGlobals();

// Takes the run directory for this program until FreeGlobals, making it (with its parents) when
// it is missing; called before anything is written there. A folder that is read-only is used
// without a lock (nothing can be written there). When the folder cannot be made, another running
// program holds it, or no lock can be made in it for another reason, a box says so and names the
// folder, and the answer is false: this program ends and leaves the folder as it is.
bool HoldRunDirectory();
