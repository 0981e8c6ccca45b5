#pragma once
// Windows-only tools (eac3to, PgcDemux, DGIndexNV) on a system that is not Windows: started
// through Wine with the command line a Windows caller gives them. Every runner goes through
// TProcessUTF8::Execute, which asks WineStart for the program and arguments it really starts.
//
// Wine turns Unix arguments into a Windows command line by quoting each one and escaping the
// quotes inside (\"), which breaks the tools' own syntax ("a"+"b", -log="x", "a","b"). So the
// command line is built here and handed, as the one argument, to a small Windows program of
// ours (CommandLineStart.exe, compiled in) that starts the tool with it unchanged.
#include <QString>
#include <QStringList>

// Names the Wine launcher to use instead of "wine" on the PATH.
inline constexpr char WineEnvironmentVariable[] = "MORVANE_WINE";

// A Windows program (a file named *.exe that starts with "MZ") on a system other than Windows.
// Anything else, such as a Linux build or script under that name, is started directly.
bool IsWindowsProgram(const QString &path);
// $MORVANE_WINE (a path or a name on the PATH), else "wine" on the PATH; empty when none is there.
QString WineProgram();

// An absolute Unix path in the form Wine maps to it by default: "/a/b c" -> "Z:\a\b c".
// Other texts are returned unchanged.
QString WindowsPath(const QString &path);
// The Unix paths inside one argument in Windows form: the whole argument when it starts with
// "/", else each double-quoted part that starts with "/" ("/a"+"/b", -log="/w/x.txt").
QString WindowsArgument(const QString &argument);
// The Windows command line for program and arguments: the program in quotes, then each argument
// after a blank. An argument is taken as it is when it carries its own quotes (the tool's syntax),
// wrapped in quotes when it holds a blank or tab (or is empty), else left bare.
QString WindowsCommandLine(const QString &program, const QStringList &arguments);

// What to start for program and arguments: Wine with the launcher and the command line for a
// Windows program, else program and arguments unchanged. false with a message naming Wine
// when it is needed and missing, or when the launcher cannot be put in place.
bool WineStart(const QString &program, const QStringList &arguments, QString &startProgram,
               QStringList &startArguments, QString &errorText);
