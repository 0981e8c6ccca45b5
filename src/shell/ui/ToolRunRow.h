#pragma once
// What the window shows while a tool runs off its thread (sources/tools/ToolRun.h): a row in the
// status bar naming the tool and the file, a busy bar and Stop (Esc), and the busy cursor (the
// arrow with it: the window still takes clicks and keys). And the wait of a question road (the
// "Unsaved changes" question's Save) that goes on only with the run's result.
#include "WaitCursor.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TToolRun;

class TToolRunRow : public QWidget
{
    Q_OBJECT
public:
    explicit TToolRunRow(QStatusBar *bar);
    ~TToolRunRow() override;

private:
    void refresh();
    void showRow();

    QStatusBar *m_bar;
    QLabel *m_label;
    QProgressBar *m_busy;
    QPushButton *m_stop;
    TBusyCursor m_busyCursor;
};

// Waits for run (nothing when it is null or done) in a small window of its own that names it and
// offers Stop (Esc): for a road that goes on only with the run's result, like a save chosen in a
// question. The main window repaints meanwhile. True when the run ended without a stop.
bool WaitForToolRun(TToolRun *run, QWidget *parent = nullptr);
// The run that action started for owner, if it started one.
TToolRun *StartedBy(const QObject *owner, const std::function<void()> &action);
