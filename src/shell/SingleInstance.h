#pragma once
// Single instance: while the marker file "1.mv" exists, a second start hands its command line
// to the running instance and ends; the running one opens the files and comes to the front.
// The channel is a local socket in a folder that belongs to the user alone (mode 0700, checked
// with lstat); without such a folder there is no channel. Who serves is decided by a lock file
// in that folder, held as long as the server lives: only its holder listens. Both ends check
// that the other side runs as the same user. The hand-over needs no application object, so a
// start without a display still hands its files over; the server is made once the application
// object exists.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

class QLocalServer;
class QLocalSocket;

inline constexpr const char *SingleInstanceMarkerName = "1.mv";
// Handed-over texts above this size are no command line.
inline constexpr qint64 MaxChannelMessageBytes = 1024 * 1024;

// Whether path is a real folder (no symbolic link) owned by this process's user with mode 0700.
bool IsPrivateFolder(const QString &path);
// The channel's folder: $XDG_RUNTIME_DIR when it passes IsPrivateFolder, else "Morvane-<uid>"
// in the temporary folder, made with mode 0700 and checked the same way. Empty when neither
// can be had: a folder others can reach is never used.
QString SingleInstanceFolder();
// The socket of the channel "-mV-" in that folder; empty without one.
QString SingleInstanceSocketPath();
// The lock file that names the server.
QString SingleInstanceLockPath();
// True when the process at the other end of the connected local socket fd runs as ownUid
// (SO_PEERCRED); false when it does not or cannot be told.
bool PeerIsUser(qintptr fd, uint ownUid);
bool PeerIsOwnUser(qintptr fd);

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
    // Takes the server lock (needs no application object); false when another instance holds
    // it or there is no private folder.
    bool TakeLock();
    bool HoldsLock() const;
    // Takes the lock and starts serving; false when another instance serves or the socket
    // cannot be made. Needs the application object.
    bool Listen();
    bool Listening() const;
    QString ErrorText() const { return m_error; }

private:
    void acceptConnections();
    QLocalServer *m_server;
    std::unique_ptr<QLockFile> m_lock;
    QString m_error;
};

extern TUnique_mV *UniqueServer;

// Start-up check, run before the application object exists: true when the parameters went to
// a running instance and this process must end. Without the marker in markerFolder no channel
// is used; with it and no running instance, this one takes the server lock (UniqueServer) and
// ServeSingleInstance starts serving once the application object exists.
bool CheckSingleInstance(const QStringList &params, const QString &markerFolder);
// Starts the server when CheckSingleInstance took the lock.
void ServeSingleInstance();
// Why this instance runs without the channel although the marker asks for it; empty when it
// does not. Said once in the status line.
QString SingleInstanceNote();

// A received text: a command line is opened like the process's own parameters; then, also
// for the empty text, the main window comes to the front. Anything else is ignored.
void ChannelMessage(const QByteArray &bytes);

// Brings the main window in front of the other windows; the window side installs it.
std::function<void()> &MainWindowToFront();

// The settings page's option at run time: on creates the marker and serves the channel, off
// deletes the marker and stops serving. False when the marker could not be made or removed.
bool SetSingleInstanceOption(bool on, const QString &markerFolder);

void FreeUniqueServer();
