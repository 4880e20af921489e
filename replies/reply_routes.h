#pragma once
// Hands every module dispatcher of this folder to the core's reply routing. Called once at
// start-up, before any link is opened.
void RegisterReplyDispatchers();
