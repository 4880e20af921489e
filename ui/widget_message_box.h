#pragma once
// Shows the program's message boxes (platform/message_box.h) as Qt message boxes, parented to
// the active window.
void InstallWidgetMessageBoxes();
