#pragma once
// What the program does between the application's creation and its main window, in one place so
// that a test can run it as the program does.

// Qt's Chinese texts, the icon, the message boxes; then the data folder, made when missing,
// held, and rid of what killed saves left in it; then the globals and the hooks of every layer.
// False when the program must end without a window: the folder cannot be made or held, and a
// box has said so.
bool StartProgram();
