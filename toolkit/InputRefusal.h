#pragma once

// A key or command the focused control will not take: the user hears the system's default sound,
// as a Windows edit control sounds it. Counted, so a caller can tell a refusal from nothing at all.
void RefuseInput();
int RefusedInputCount();
