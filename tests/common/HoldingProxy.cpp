/*
 * Relays bytes between clients on a loopback port and a server on another, with one TPair of
 * sockets for each connection. accept() opens the server side and wires both sockets to
 * fromClient() and fromServer(). HoldAnswerTo() arms a search in the client bytes; the pair that
 * matches becomes m_held, and its answers pile up in Held until Release() writes them out. Other
 * pairs go on unhindered meanwhile.
 */
#include "common/HoldingProxy.h"

#include <QHostAddress>

namespace testsupport {

HoldingProxy::HoldingProxy(quint16 serverPort, QObject *parent) : QObject(parent), m_serverPort(serverPort)
{
    m_listener.listen(QHostAddress::LocalHost, 0);
    m_port = m_listener.serverPort();
    connect(&m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
}

HoldingProxy::~HoldingProxy()
{
    Cut();
}

void HoldingProxy::HoldAnswerTo(const QByteArray &text)
{
    m_awaited = text;
}

void HoldingProxy::Release()
{
    // Clearing m_held first sends later answers straight through again. If the pair has closed
    // since, m_held is already null and nothing is written.
    TPair *pair = std::exchange(m_held, nullptr);
    if (pair && pair->Client)
        pair->Client->write(std::exchange(pair->Held, {}));
}

void HoldingProxy::Cut()
{
    m_listener.close();
    m_held = nullptr;
    // The list is emptied before the aborts, as abort() can emit disconnected at once: close()
    // then no longer finds the pair and leaves it alone while it is being deleted.
    for (TPair *pair : std::exchange(m_pairs, {})) {
        if (pair->Client)
            pair->Client->abort();
        if (pair->Server)
            pair->Server->abort();
        delete pair->Client;
        delete pair->Server;
        delete pair;
    }
}

void HoldingProxy::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        auto *pair = new TPair;
        pair->Client = client;
        pair->Server = new QTcpSocket;
        m_pairs << pair;
        connect(client, &QTcpSocket::readyRead, this, [this, pair] { fromClient(pair); });
        connect(pair->Server, &QTcpSocket::readyRead, this, [this, pair] { fromServer(pair); });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
        connect(pair->Server, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
        pair->Server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}

void HoldingProxy::fromClient(TPair *pair)
{
    if (!pair->Client || !pair->Server)
        return;
    const QByteArray data = pair->Client->readAll();
    if (!m_awaited.isEmpty() && !m_held) {
        // Keeps all new bytes plus at least the length of the awaited text before them: COM in one
        // read and MIT in the next still match COMMIT.
        pair->Seen = (pair->Seen + data).right(qMax<qsizetype>(4096, data.size() + m_awaited.size()));
        if (pair->Seen.contains(m_awaited)) {
            m_awaited.clear();
            m_held = pair;
            pair->Seen.clear();
        }
    }
    // A socket still connecting keeps what is written until it is connected.
    pair->Server->write(data);
}

void HoldingProxy::fromServer(TPair *pair)
{
    if (!pair->Server || !pair->Client)
        return;
    const QByteArray data = pair->Server->readAll();
    if (m_held == pair)
        pair->Held += data;
    else
        pair->Client->write(data);
}

void HoldingProxy::close(TPair *pair)
{
    if (!m_pairs.contains(pair))
        return;
    // One side went: so does the other (a server drops the transaction of a closed client).
    if (m_held == pair)
        m_held = nullptr;
    if (pair->Client && pair->Client->state() != QAbstractSocket::UnconnectedState)
        pair->Client->disconnectFromHost();
    if (pair->Server && pair->Server->state() != QAbstractSocket::UnconnectedState)
        pair->Server->disconnectFromHost();
}

} // namespace testsupport
