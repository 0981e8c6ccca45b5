/*
 * Keeps one process-wide watcher and calls it synchronously with each non-empty text, so a slow
 * watcher delays the caller. Setting a watcher replaces the previous one, including the
 * file-writing one installed from the environment. The mutex guards the function object; the
 * atomic flag only mirrors whether one is set.
 */
#include "ShownTexts.h"

#include "Texts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <mutex>

namespace {

std::mutex g_mutex;
TShownTextWatcher g_watcher;
// Checked first, so that a run without a watcher takes no lock.
std::atomic<bool> g_watching{false};

} // namespace

void WatchShownTexts(TShownTextWatcher watcher)
{
    const std::lock_guard lock(g_mutex);
    g_watcher = std::move(watcher);
    g_watching.store(bool(g_watcher), std::memory_order_release);
}

void NoteShownText(TShownTextPlace place, const QString &text)
{
    if (!g_watching.load(std::memory_order_acquire) || text.isEmpty())
        return;
    TShownTextWatcher watcher;
    {
        // Copied under the lock but called after it is released: a watcher that itself shows a
        // text or replaces the watcher would otherwise deadlock on this non-recursive mutex.
        const std::lock_guard lock(g_mutex);
        watcher = g_watcher;
    }
    // The watcher may have been cleared since the flag was read, and calling an empty
    // std::function throws.
    if (watcher)
        watcher(place, text);
}

const char *ShownTextPlaceName(TShownTextPlace place)
{
    switch (place) {
    case TShownTextPlace::StatusLine: return "status line";
    case TShownTextPlace::Box: return "message box";
    case TShownTextPlace::Hint: return "hint";
    case TShownTextPlace::Log: return "log";
    case TShownTextPlace::FileDialog: return "file dialog";
    case TShownTextPlace::WindowTitle: return "window title";
    case TShownTextPlace::ColumnHeader: return "column header";
    }
    return "";
}

void WatchShownTextsFromEnvironment()
{
    const QString fileName = qEnvironmentVariable("MORVANE_SHOWN_TEXTS");
    if (fileName.isEmpty())
        return;
    WatchShownTexts([fileName](TShownTextPlace place, const QString &text) {
        // Opened and closed per text, so each line is flushed before the call returns.
        QFile f(fileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QJsonObject line{{QStringLiteral("place"), QLatin1String(ShownTextPlaceName(place))},
                               {QStringLiteral("german"), LanguageColumn() == LanguageColumnGerman},
                               {QStringLiteral("text"), text}};
        f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    });
}
