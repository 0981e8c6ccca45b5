#pragma once
// The folder of the user's files: "Morvane.ini", "Hotkeys.mvh", "Favorites.mvf" and the
// single-instance marker "1.mv". It is the per-user configuration folder, unless the
// executable's own folder already holds a writable "Morvane.ini" (a portable install).
#include <QString>

// The choice itself: programFolder when it holds a writable "Morvane.ini", else userFolder.
// Both with a trailing "/".
QString ChooseSettingsFolder(const QString &programFolder, const QString &userFolder);
// The per-user configuration folder of the program (".../Morvane/"), not created.
QString UserSettingsFolder();
// The folder for this run, created when it is the per-user folder and missing. Every store
// takes its file from here; tests pass their own folder instead.
QString SettingsFolder(const QString &programFolder);
