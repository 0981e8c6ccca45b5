/*
 * Shows running tools in two ways: a status bar row that follows the list in ToolRuns(), and a
 * modal box that holds its caller until one run has finished. Changes of the list, of a run or of
 * the language all lead to refresh, which sets cursor, bar, text and Stop afresh from the runs
 * listed at that moment. Stop only asks for the end; row and box stay until the runs have really
 * ended. StartedBy picks out the run an action has just begun, which can then be waited for.
 */
#include "ToolRunRow.h"

#include "LanguageTexts.h"
#include "WaitCursor.h"
#include "base/ShownTexts.h"
#include "base/Texts.h"
#include "sources/tools/ToolRun.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// "mkvpropedit is working on "film.mkv"", one run a line part.
QString runsText()
{
    QStringList parts;
    for (const TToolRun *run : ToolRuns().Runs()) {
        // Only the last part of the path is shown: "/a/b/film.mkv" gives "film.mkv". Tool and file
        // go into one arg() call, so a "%2" inside a name is not taken for a place marker.
        const QString file = run->File();
        parts << (file.isEmpty() ? OwnText(QStringLiteral("%1 is working")).arg(run->Tool())
                                 : OwnText(QStringLiteral("%1 is working on \"%2\"")).arg(run->Tool(), file.section(QLatin1Char('/'), -1)));
    }
    return parts.join(QStringLiteral("; "));
}

// What Stop does, said for the tools that run: mkvpropedit writes into the file itself.
void setStopHint(QPushButton *stop, const QList<TToolRun *> &runs)
{
    // One mkvpropedit among several runs is enough for its hint, since the row's Stop ends them
    // all.
    const bool propEdit =
        std::any_of(runs.begin(), runs.end(), [](const TToolRun *run) { return run->Tool() == QLatin1String("mkvpropedit"); });
    if (propEdit)
        SetLanguageText(stop, TLanguageTextSlot::Hint,
                        QStringLiteral("Ends mkvpropedit at once (Esc). It writes into the file itself: what it changed is "
                                       "put back from the copy kept before it began, so the file stays as it was (a file "
                                       "of which nothing could be kept, and which you allowed to be written anyway, may "
                                       "stay changed)."));
    else
        SetLanguageText(stop, TLanguageTextSlot::Hint,
                        QStringLiteral("Ends the running tool at once (Esc); the file it reads stays as it was."));
}

QPushButton *stopButton(const QList<TToolRun *> &runs)
{
    auto *stop = new QPushButton(QIcon::fromTheme(QStringLiteral("process-stop")), QString());
    SetLanguageText(stop, TLanguageTextSlot::Caption, 'c', 834);
    setStopHint(stop, runs);
    // Set after the caption, because a button's new text replaces its shortcut.
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    return stop;
}

// A bar that moves a step twice a second while shown: Qt's own busy bar repaints all the time
// a run lasts.
QProgressBar *busyBar()
{
    // The values run from 0 to 10 and then start at 0 again: 11 steps of 500 ms, or 5.5 seconds a
    // round. The timer is the bar's child, so it goes with the bar and setBarMoving can find it;
    // until that starts it, the bar stands still.
    auto *bar = new QProgressBar;
    bar->setRange(0, 10);
    bar->setValue(0);
    bar->setTextVisible(false);
    auto *step = new QTimer(bar);
    step->setInterval(500);
    QObject::connect(step, &QTimer::timeout, bar, [bar] { bar->setValue((bar->value() + 1) % (bar->maximum() + 1)); });
    return bar;
}

// Moves the bar while a run lasts; still otherwise.
void setBarMoving(QProgressBar *bar, bool moving)
{
    QTimer *step = bar->findChild<QTimer *>();
    // A timer already running is left alone: start() would begin its 500 ms anew, and refreshes
    // that come faster than that would keep the bar from ever moving.
    if (!step || step->isActive() == moving)
        return;
    if (moving)
        step->start();
    else
        step->stop();
}
} // namespace

TToolRunRow::TToolRunRow(QStatusBar *bar) : m_bar(bar), m_label(new QLabel), m_busy(busyBar()), m_stop(stopButton({}))
{
    setObjectName(QStringLiteral("ToolRunRow"));
    m_stop->setObjectName(QStringLiteral("ToolRunStop"));
    m_label->setObjectName(QStringLiteral("ToolRunText"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    m_busy->setMaximumWidth(120);
    m_busy->setMaximumHeight(14);
    m_stop->setFlat(true);
    row->addWidget(m_label);
    row->addWidget(m_busy);
    row->addWidget(m_stop);
    connect(m_stop, &QPushButton::clicked, this, [] { ToolRuns().StopAll(); });
    connect(&ToolRuns(), &TToolRuns::RunsChanged, this, &TToolRunRow::refresh);
    OnLanguageChange(this, [this] {
        refresh();
        // A button's new caption takes its mnemonic as the shortcut: Escape is set again.
        m_stop->setShortcut(QKeySequence(Qt::Key_Escape));
    });
    // Hidden explicitly before it is added, so the status bar does not show it along with itself.
    // The refresh at the end picks up runs that are already going.
    setVisible(false);
    bar->addPermanentWidget(this);
    refresh();
}

TToolRunRow::~TToolRunRow() = default;

void TToolRunRow::refresh()
{
    const QList<TToolRun *> &runs = ToolRuns().Runs();
    // refresh meets the same runs again and again; without the unique connection each pass would
    // add one more call for every later change.
    for (TToolRun *run : runs)
        connect(run, &TToolRun::Changed, this, &TToolRunRow::refresh, Qt::UniqueConnection);
    const bool busy = !runs.isEmpty();
    m_busyCursor.Set(busy);
    setBarMoving(m_busy, busy);
    if (!busy) {
        setVisible(false);
        m_bar->setFixedHeight(20);
        return;
    }
    // The text gets half the bar but at least 120 pixels: 500 of a bar 1000 wide, 120 of one 200
    // wide. Only the label is shortened; NoteShownText receives the whole text.
    const QString text = runsText();
    // A long file name is cut in its middle: the bar and Stop stay inside the window.
    const int room = qMax(120, m_bar->width() / 2);
    m_label->setText(m_label->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    NoteShownText(TShownTextPlace::StatusLine, text);
    setStopHint(m_stop, runs);
    // Stop goes grey once every run has been asked to stop, and comes back when a run joins that
    // has not.
    m_stop->setEnabled(std::any_of(runs.begin(), runs.end(), [](const TToolRun *r) { return !r->StopRequested(); }));
    if (!isVisible()) {
        // A quick run shows no row: it would only flicker.
        QTimer::singleShot(300, this, &TToolRunRow::showRow);
    }
}

void TToolRunRow::showRow()
{
    // The runs may have ended during the 300 ms, and several refreshes in that time each start a
    // timer, so late or repeated calls must do nothing.
    if (!ToolRuns().Busy() || isVisible())
        return;
    setVisible(true);
    // The bar grows with the row: a row hint of 28 gives 30, one of 16 stays at 20. refresh sets
    // 20 again when the last run has gone.
    m_bar->setFixedHeight(qMax(20, sizeHint().height() + 2));
}

// ---- waiting in a question road -------------------------------------------------------------------

namespace {
// A modal box tied to one run. Only the run's Finished signal closes it, through accept, so exec()
// lasts as long as the run does.
class TToolRunWait : public QDialog
{
public:
    TToolRunWait(TToolRun *run, QWidget *parent) : QDialog(parent), m_run(run)
    {
        setObjectName(QStringLiteral("ToolRunWait"));
        SetLanguageText(this, TLanguageTextSlot::WindowTitle, QStringLiteral("Please wait"));
        auto *box = new QVBoxLayout(this);
        auto *label = new QLabel;
        const QString file = run->File();
        const QString text = OwnText(QStringLiteral("%1 is working on \"%2\"")).arg(run->Tool(), file);
        label->setText(text);
        NoteShownText(TShownTextPlace::Box, text);
        box->addWidget(label);
        QProgressBar *bar = busyBar();
        setBarMoving(bar, true);
        box->addWidget(bar);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *stop = stopButton({run});
        stop->setObjectName(QStringLiteral("ToolRunWaitStop"));
        // Otherwise Enter could press Stop, as push buttons in a dialog are auto-default.
        stop->setAutoDefault(false);
        buttons->addWidget(stop);
        box->addLayout(buttons);
        connect(stop, &QPushButton::clicked, this, &TToolRunWait::reject);
        connect(run, &TToolRun::Finished, this, &QDialog::accept);
    }

    // Stop, Escape and the title bar's close stop the run; the window goes when it has ended.
    void reject() override
    {
        // QDialog::reject is deliberately not called, as it would close the box and let the caller
        // go on while the tool still works.
        if (m_run)
            m_run->Stop();
    }

private:
    QPointer<TToolRun> m_run;
};
} // namespace

bool WaitForToolRun(TToolRun *run, QWidget *parent)
{
    // A null run counts as failure. For a finished one there is nothing to wait for, and the
    // answer is whether a stop had been requested.
    if (!run || run->Done())
        return run && !run->StopRequested();
    bool stopped = false;
    // Connected before the box connects its accept, and slots run in the order of connection, so
    // stopped is set by the time exec() returns.
    QObject::connect(run, &TToolRun::Finished, run, [&stopped, run] { stopped = run->End().Stopped; });
    TToolRunWait wait(run, parent);
    wait.setModal(true);
    wait.exec();
    return !stopped;
}

TToolRun *StartedBy(const QObject *owner, const std::function<void()> &action)
{
    // The list is copied before the action, and the first run not in that copy is the answer. Null
    // means that no new run of this owner is listed once the action has returned.
    const QList<TToolRun *> before = ToolRuns().RunsOf(owner);
    action();
    for (TToolRun *run : ToolRuns().RunsOf(owner))
        if (!before.contains(run))
            return run;
    return nullptr;
}
