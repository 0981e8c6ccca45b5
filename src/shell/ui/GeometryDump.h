#pragma once
// For the end-to-end tests only: with MORVANE_GEOMETRY_DUMP naming a file, the program keeps in
// it a JSON list of its visible windows and named controls (screen rectangles, texts, the rows
// an item view shows, the control under the mouse, the status line's text), so that a test driving the X server finds controls as a user sees them.
// Off unless that variable is set.
#include <QByteArray>
#include <QJsonObject>

class QWidget;

// The dump of the visible top-level widgets, as written to the file.
QJsonObject GeometryDumpOf(const QWidget *activeWindow);

// Starts rewriting the file whenever the dump changes, when the variable is set.
void StartGeometryDumpFromEnvironment();
