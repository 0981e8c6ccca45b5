#include "SingleInstance.h"

#include "CommandLine.h"
#include "base/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSingleInstance, "morvane.singleinstance", QtWarningMsg)

TUnique_mV *UniqueServer = nullptr;

namespace {
// A client that connects and then sends nothing does not hold its connection for ever.
constexpr int IdleConnectionMs = 10000;
constexpr int ConnectWaitMs = 1000;

QString absoluteIfExisting(const QString &path, const QDir &folder)
{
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

bool anotherInstanceServes()
{
    QLocalSocket probe;
    probe.connectToServer(SingleInstanceSocketPath());
    const bool connected = probe.waitForConnected(ConnectWaitMs);
    if (connected)
        probe.disconnectFromServer();
    return connected;
}
} // namespace

QString SingleInstanceSocketPath()
{
    // The runtime folder belongs to the user alone (Qt makes one with mode 0700 when the
    // environment names none).
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/Morvane-mV-");
}

QString ForwardedCommandLine(const QStringList &params, const QString &workingFolder)
{
    if (params.size() < 2)
        return QString();
    const QDir folder(workingFolder);
    QString text = params.at(0) + QLatin1Char('\n');
    for (int i = 1; i < params.size(); ++i) {
        const QString &param = params.at(i);
        QString line;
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
    if (bytes.size() > MaxChannelMessageBytes || bytes.contains('\0') || !bytes.endsWith('\n')
        || bytes.startsWith('\n'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
    m_server->close();
}

bool TUnique_mV::Listen()
{
    const QString path = SingleInstanceSocketPath();
    if (m_server->listen(path))
        return true;
    // A socket left behind by an instance that ended without closing it does no harm, but
    // one that still answers belongs to a running instance.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError && !anotherInstanceServes()) {
        QLocalServer::removeServer(path);
        if (m_server->listen(path))
            return true;
    }
    m_error = m_server->errorString();
    return false;
}

void TUnique_mV::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto *pending = new TPendingMessage(socket);
        connect(socket, &QLocalSocket::readyRead, pending, [socket, pending] {
            pending->Bytes.append(socket->readAll());
            if (pending->Bytes.size() > MaxChannelMessageBytes) {
                pending->Dropped = true;
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, pending, [socket, pending] {
            pending->Bytes.append(socket->readAll());
            if (!pending->Dropped)
                ChannelMessage(pending->Bytes);
            socket->deleteLater();
        });
        QTimer::singleShot(IdleConnectionMs, pending, [socket, pending] {
            pending->Dropped = true;
            socket->abort();
        });
    }
}

bool CheckSingleInstance(const QStringList &params, const QString &markerFolder)
{
    if (!QFileInfo::exists(QDir(markerFolder).filePath(QString::fromLatin1(SingleInstanceMarkerName))))
        return false;
    QLocalSocket client;
    client.connectToServer(SingleInstanceSocketPath());
    if (client.waitForConnected(ConnectWaitMs)) {
        const QByteArray message = ForwardedCommandLine(params, QDir::currentPath()).toUtf8();
        if (!message.isEmpty()) {
            client.write(message);
            client.waitForBytesWritten(ConnectWaitMs);
        }
        client.disconnectFromServer();
        if (client.state() != QLocalSocket::UnconnectedState)
            client.waitForDisconnected(ConnectWaitMs);
        return true;
    }
    FreeUniqueServer();
    UniqueServer = new TUnique_mV;
    if (!UniqueServer->Listen())
        qCWarning(lcSingleInstance).noquote() << "single instance: no channel:" << UniqueServer->ErrorText();
    return false;
}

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
        CommandLine = received.get();
        OpenCommandLineFiles(*received);
        CommandLine = own;
    }
    if (MainWindowToFront())
        MainWindowToFront()();
}

std::function<void()> &MainWindowToFront()
{
    static std::function<void()> toFront;
    return toFront;
}

bool SetSingleInstanceOption(bool on, const QString &markerFolder)
{
    const QString marker = QDir(markerFolder).filePath(QString::fromLatin1(SingleInstanceMarkerName));
    if (!on) {
        FreeUniqueServer();
        return !QFileInfo::exists(marker) || QFile::remove(marker);
    }
    if (!UniqueServer) {
        UniqueServer = new TUnique_mV;
        if (!UniqueServer->Listen())
            qCWarning(lcSingleInstance).noquote() << "single instance: no channel:" << UniqueServer->ErrorText();
    }
    QString error;
    return QFileInfo::exists(marker) || SaveTextFileBytes(marker, QByteArray(), error);
}

void FreeUniqueServer()
{
    delete UniqueServer;
    UniqueServer = nullptr;
}
