#pragma once
// Connects TryOpenDocument (core library) to the desktop's default-application opener.
// Called once by the window side at start-up.
void InstallDesktopDocumentOpener();
