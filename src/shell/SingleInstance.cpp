/*
 * Lets a new start of the program hand its command line to an instance that already runs. When the
 * marker file exists, a start tries to take a lock: the holder becomes the server, and others send
 * their parameters as lines of UTF-8 text over a local socket. The server collects a connection's
 * bytes until it closes, checks them as one message, opens the files and brings the window
 * forward. CheckSingleInstance takes the lock, and ServeSingleInstance listens later only if it is
 * still held.
 */
#include "SingleInstance.h"
#include "base/Texts.h"

#include "CommandLine.h"
#include "base/TextFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleInstance, "morvane.singleinstance", QtWarningMsg)

TUnique_mV *UniqueServer = nullptr;

namespace {
// A client that connects and then sends nothing does not hold its connection for ever.
constexpr int IdleConnectionMs = 10000;
// How long a start waits for the lock holder to listen (it may be starting itself) or to take
// what it sends.
constexpr int HandOverWaitMs = 10000;
// Limits each send on its own, not the message as a whole.
constexpr int SendTimeoutMs = 5000;

QString g_note;

void setNote(const QString &note)
{
    // Only the first note goes to the log; a later one just replaces the kept text.
    if (g_note.isEmpty())
        qCWarning(lcSingleInstance).noquote() << note;
    g_note = note;
}

QString absoluteIfExisting(const QString &path, const QDir &folder)
{
    // A relative name that matches nothing in the sender's folder is left as it is, since it need
    // not be a file at all.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    const QFileInfo info(folder, path);
    return info.exists() ? info.absoluteFilePath() : path;
}

// What one connection has sent so far; lives as long as its socket.
struct TPendingMessage : QObject
{
    explicit TPendingMessage(QObject *socket) : QObject(socket) {}
    QByteArray Bytes;
    bool Dropped = false;
};

// CheckSingleInstance tries again after NoServer, but gives up at once on Refused.
enum class THandOver { Sent, NoServer, Refused };

// The client side in plain socket calls: it runs before any application object exists.
THandOver sendToServer(const QString &socketPath, const QByteArray &message)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // The path needs a closing zero, which the zeroed address supplies, so a path that fills the
    // array exactly is too long. Linux has 108 bytes here, which leaves 107 for the path.
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return THandOver::NoServer;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return THandOver::NoServer;
    timeval timeout{SendTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    THandOver result = THandOver::NoServer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
        // Checked before the first byte goes out, so that another user's process does not get to
        // see the command line.
        if (!PeerIsOwnUser(fd)) {
            result = THandOver::Refused;
        } else {
            // An empty message skips the loop and counts as sent: connecting and closing alone
            // makes the receiver bring its window forward.
            result = THandOver::Sent;
            qsizetype done = 0;
            while (done < message.size()) {
                // Without MSG_NOSIGNAL, a receiver that has already closed would end this process
                // with SIGPIPE.
                const ssize_t n = ::send(fd, message.constData() + done, size_t(message.size() - done), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // The receiver ignores a cut message; the files are not opened twice.
                    qCWarning(lcSingleInstance) << "single instance: the running instance took no command line";
                    break;
                }
                // A send may take only part of the bytes; the next round goes on after them.
                done += n;
            }
        }
    }
    ::close(fd);
    return result;
}
} // namespace

bool IsPrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The mode is compared whole, with the set-id and sticky bits: 0700 passes, while 0750 and
    // 01700 do not.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

QString SingleInstanceFolder()
{
    // Not Qt's runtime location: it falls back to a folder in the shared /tmp by a fixed name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    // The user id in the name keeps users of a shared temporary folder apart, as in "Morvane-1000"
    // for user 1000.
    const QString own = QDir::tempPath() + QStringLiteral("/Morvane-%1").arg(::geteuid());
    // mkdir fails on anything that is already there, a link included; lstat then decides.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

QString SingleInstanceSocketPath()
{
    const QString folder = SingleInstanceFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Morvane-mV-");
}

QString SingleInstanceLockPath()
{
    const QString folder = SingleInstanceFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Morvane-mV-.lock");
}

bool PeerIsUser(qintptr fd, uint ownUid)
{
    // The kernel fills these in, not the peer. A call that fails or gives another size counts as a
    // foreign user.
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials))
        return false;
    return credentials.uid == ownUid;
}

bool PeerIsOwnUser(qintptr fd) { return PeerIsUser(fd, ::geteuid()); }

// The first parameter is the program itself, so a list of fewer than two gives an empty message.
// Paths are made absolute here because the receiver may run in another folder: from /v, where only
// a.mkv exists, "a.mkv|b.mkv" is sent as "/v/a.mkv|b.mkv".
QString ForwardedCommandLine(const QStringList &params, const QString &workingFolder)
{
    if (params.size() < 2)
        return QString();
    const QDir folder(workingFolder);
    QString text = params.at(0) + QLatin1Char('\n');
    for (int i = 1; i < params.size(); ++i) {
        const QString &param = params.at(i);
        QString line;
        // Passed on untouched, so that a file that happens to have such a name does not turn the
        // option into a path.
        if (param == QLatin1String("-l") || IsEditorId(param)) {
            line = param;
        } else {
            QStringList pieces = param.split(QLatin1Char('|'));
            for (QString &piece : pieces)
                piece = absoluteIfExisting(piece, folder);
            line = pieces.join(QLatin1Char('|'));
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}

bool ReadChannelMessage(const QByteArray &bytes, QString &text)
{
    text.clear();
    if (bytes.isEmpty())
        return true;
    // ForwardedCommandLine ends each line with a newline, so a message cut inside a line is
    // refused here.
    if (bytes.size() > MaxChannelMessageBytes || bytes.contains('\0') || !bytes.endsWith('\n')
        || bytes.startsWith('\n'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The QString type matters: decode() gives back a lazy object, and the conversion runs the
    // decoder. With auto, hasError() would be asked too early.
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    text = decoded;
    return true;
}

TUnique_mV::TUnique_mV(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TUnique_mV::acceptConnections);
}

TUnique_mV::~TUnique_mV()
{
    // The socket goes before the lock: a successor that takes the lock finds the path free.
    m_server->close();
    m_lock.reset();
}

bool TUnique_mV::HoldsLock() const { return m_lock && m_lock->isLocked(); }

bool TUnique_mV::Listening() const { return m_server->isListening(); }

bool TUnique_mV::TakeLock()
{
    if (HoldsLock())
        return true;
    const QString path = SingleInstanceLockPath();
    if (path.isEmpty()) {
        m_error = OwnText(QStringLiteral("no private folder for the channel"));
        return false;
    }
    auto lock = std::make_unique<QLockFile>(path);
    // Only a holder that no longer runs leaves a stale lock; age alone says nothing.
    lock->setStaleLockTime(0);
    // Zero means no waiting; CheckSingleInstance waits by calling again.
    if (!lock->tryLock(0)) {
        m_error = lock->error() == QLockFile::LockFailedError ? QStringLiteral("another instance serves the channel")
                                                              : QStringLiteral("the lock file cannot be made");
        return false;
    }
    // Kept as a member because QLockFile gives the lock up when it is destroyed.
    m_lock = std::move(lock);
    return true;
}

bool TUnique_mV::Listen()
{
    if (m_server->isListening())
        return true;
    // The lock must be held before the socket path is touched, or the removal below could take
    // away the socket of a running instance.
    if (!TakeLock())
        return false;
    // Whatever lies at the path was left by an earlier holder of the lock.
    const QString path = SingleInstanceSocketPath();
    QLocalServer::removeServer(path);
    if (m_server->listen(path))
        return true;
    m_error = m_server->errorString();
    return false;
}

void TUnique_mV::acceptConnections()
{
    // Several connections can be waiting when the signal arrives, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!PeerIsOwnUser(socket->socketDescriptor())) {
            qCWarning(lcSingleInstance) << "single instance: dropped a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // As a child of the socket and the context of the handlers and the timer below, this
        // object ends them all together with the socket.
        auto *pending = new TPendingMessage(socket);
        connect(socket, &QLocalSocket::readyRead, pending, [socket, pending] {
            pending->Bytes.append(socket->readAll());
            if (pending->Bytes.size() > MaxChannelMessageBytes) {
                // Set before abort(), which can run the disconnected handler at once; that handler
                // would otherwise take the oversized bytes for a message.
                pending->Dropped = true;
                socket->abort();
            }
        });
        // The close of the connection marks the end of the message, so the bytes are judged only
        // here, after a last read.
        connect(socket, &QLocalSocket::disconnected, pending, [socket, pending] {
            pending->Bytes.append(socket->readAll());
            if (!pending->Dropped)
                ChannelMessage(pending->Bytes);
            socket->deleteLater();
        });
        // The time runs from the connection, not from the last byte: a sender still busy after ten
        // seconds is dropped as well.
        QTimer::singleShot(IdleConnectionMs, pending, [socket, pending] {
            pending->Dropped = true;
            socket->abort();
        });
    }
}

// True means that a running instance was reached and this start has nothing left to open. False
// means that this process goes on, either as the lock holder or on its own.
bool CheckSingleInstance(const QStringList &params, const QString &markerFolder)
{
    if (!QFileInfo::exists(QDir(markerFolder).filePath(QString::fromLatin1(SingleInstanceMarkerName))))
        return false;
    if (SingleInstanceFolder().isEmpty()) {
        setNote(OwnText(QStringLiteral("Single instance: no folder of your own for the channel (XDG_RUNTIME_DIR); "
                               "this window runs on its own.")));
        return false;
    }
    const QString socketPath = SingleInstanceSocketPath();
    const QByteArray message = ForwardedCommandLine(params, QDir::currentPath()).toUtf8();
    auto server = std::make_unique<TUnique_mV>();
    // The lock holder may still be starting and not listen yet: wait for it, or for the lock
    // when it ends.
    const QDeadlineTimer deadline(HandOverWaitMs);
    for (;;) {
        if (server->TakeLock()) {
            FreeUniqueServer();
            // Only the lock is held now. Until ServeSingleInstance listens, other starts find no
            // server and keep trying.
            UniqueServer = server.release();
            return false;
        }
        switch (sendToServer(socketPath, message)) {
        case THandOver::Sent:
            return true;
        case THandOver::Refused:
            setNote(OwnText(QStringLiteral("Single instance: the channel's server runs as another user; "
                                   "this window runs on its own.")));
            return false;
        case THandOver::NoServer:
            break;
        }
        // Tested after the attempt, so at least one is made. With pauses of 50 ms and connections
        // that fail at once, ten seconds allow about 200 rounds.
        if (deadline.hasExpired()) {
            setNote(OwnText(QStringLiteral("Single instance: the running instance does not answer; "
                                   "this window runs on its own.")));
            return false;
        }
        QThread::msleep(50);
    }
}

void ServeSingleInstance()
{
    // A server object can exist without the lock, when the option was switched on while another
    // instance served; it must not try for the channel here.
    if (UniqueServer && UniqueServer->HoldsLock() && !UniqueServer->Listen())
        setNote(OwnText(QStringLiteral("Single instance: no channel: %1")).arg(UniqueServer->ErrorText()));
}

QString SingleInstanceNote() { return g_note; }

void ChannelMessage(const QByteArray &bytes)
{
    QString text;
    if (!ReadChannelMessage(bytes, text)) {
        qCInfo(lcSingleInstance) << "ignored a message that is no command line";
        return;
    }
    qCInfo(lcSingleInstance) << "command line received";
    if (!text.isEmpty()) {
        std::unique_ptr<TGUIcli> received = TGUIcli::FromText(text);
        TGUIcli *own = CommandLine;
        // The global points at the received line only while its files are opened. It has to be put
        // back before the received object is destroyed at the end of this block.
        CommandLine = received.get();
        OpenCommandLineFiles(*received);
        CommandLine = own;
    }
    if (MainWindowToFront())
        MainWindowToFront()();
}

// Gives back the stored function by reference, so the same call serves to install it and to run
// it. It is empty until someone assigns one.
std::function<void()> &MainWindowToFront()
{
    static std::function<void()> toFront;
    return toFront;
}

// The answer tells only whether the marker file is in the wanted state; a channel that cannot be
// opened is logged and does not change it.
bool SetSingleInstanceOption(bool on, const QString &markerFolder)
{
    const QString marker = QDir(markerFolder).filePath(QString::fromLatin1(SingleInstanceMarkerName));
    if (!on) {
        // This gives up the socket and the lock at once, so another start can take the channel.
        FreeUniqueServer();
        return !QFileInfo::exists(marker) || QFile::remove(marker);
    }
    if (!UniqueServer)
        UniqueServer = new TUnique_mV;
    // Another instance that already serves keeps doing so.
    if (!UniqueServer->Listen())
        qCWarning(lcSingleInstance).noquote() << "single instance: no channel:" << UniqueServer->ErrorText();
    QString error;
    // The marker is an empty file: only its existence counts.
    return QFileInfo::exists(marker) || SaveTextFileBytes(marker, QByteArray(), error);
}

void FreeUniqueServer()
{
    // Deleting null does nothing, so this may be called without a server. The pointer must be
    // cleared afterwards because the other functions test it.
    delete UniqueServer;
    UniqueServer = nullptr;
}
