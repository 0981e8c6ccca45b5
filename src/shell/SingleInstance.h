#pragma once
// Single instance: while the marker file "1.mv" exists, a second start hands its command line
// to the running instance and ends; the running one opens the files and comes to the front.
// The channel is a local socket in the user's runtime folder that only this user can reach.
// The server needs the application object: make it only after that exists.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

inline constexpr const char *SingleInstanceMarkerName = "1.mv";
// Handed-over texts above this size are no command line.
inline constexpr qint64 MaxChannelMessageBytes = 1024 * 1024;

// The socket of the channel "-mV-" in the user's runtime folder.
QString SingleInstanceSocketPath();

// The text a second start sends: program path and parameters, each ended by a line feed;
// empty without parameters. Parameters that name existing files or folders relative to
// workingFolder (also the pieces of "a|b") become absolute, since the receiver runs
// elsewhere.
QString ForwardedCommandLine(const QStringList &params, const QString &workingFolder);
// True when the bytes are a command line as ForwardedCommandLine makes them (or empty):
// UTF-8, no NUL, lines each ended by a line feed, a program path first. text gets them.
bool ReadChannelMessage(const QByteArray &bytes, QString &text);

class TUnique_mV : public QObject
{
    Q_OBJECT
public:
    explicit TUnique_mV(QObject *parent = nullptr);
    ~TUnique_mV() override;
    // Starts serving; false when another instance already serves or the socket cannot be made.
    bool Listen();
    QString ErrorText() const { return m_error; }

private:
    void acceptConnections();
    QLocalServer *m_server;
    QString m_error;
};

extern TUnique_mV *UniqueServer;

// Start-up check: true when the parameters went to a running instance and this process must
// end. Without the marker in markerFolder no channel is used; with it and no running
// instance, this one starts serving.
bool CheckSingleInstance(const QStringList &params, const QString &markerFolder);

// A received text: a command line is opened like the process's own parameters; then, also
// for the empty text, the main window comes to the front. Anything else is ignored.
void ChannelMessage(const QByteArray &bytes);

// Brings the main window in front of the other windows; the window side installs it.
std::function<void()> &MainWindowToFront();

// The settings page's option at run time: on creates the marker and serves the channel, off
// deletes the marker and stops serving. False when the marker could not be made or removed.
bool SetSingleInstanceOption(bool on, const QString &markerFolder);

void FreeUniqueServer();
