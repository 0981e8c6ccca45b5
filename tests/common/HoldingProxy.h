#pragma once
// A TCP proxy on the loopback between the program and a test server that can hold the server's
// answer: once a client sends bytes holding the awaited text, the request goes on to the server,
// but what the server answers on that connection waits until Release (a slow network, or a server
// that stored a commit whose answer never comes). Cut closes every connection and the port, as a
// server that died. It runs on the thread that made it, in that thread's event loop (the tests
// wait with processEvents), so the program's client must run on another thread.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

class HoldingProxy : public QObject
{
public:
    explicit HoldingProxy(quint16 serverPort, QObject *parent = nullptr);
    ~HoldingProxy() override;
    quint16 port() const { return m_port; }

    // The next client request holding `text` is passed on, and its answer held.
    void HoldAnswerTo(const QByteArray &text);
    // The awaited request was seen and passed on; its answer is held.
    bool Holding() const { return m_held != nullptr; }
    // Passes the held answer on, and what came after it.
    void Release();
    // Closes every connection and stops listening: the port refuses from now on.
    void Cut();

private:
    struct TPair
    {
        QPointer<QTcpSocket> Client;
        QPointer<QTcpSocket> Server;
        QByteArray Seen;   // the end of what the client sent, for a text split across reads
        QByteArray Held;   // the server's answer while held
    };
    void accept();
    void fromClient(TPair *pair);
    void fromServer(TPair *pair);
    void close(TPair *pair);

    QTcpServer m_listener;
    quint16 m_port = 0;
    quint16 m_serverPort;
    QByteArray m_awaited;
    TPair *m_held = nullptr;
    QList<TPair *> m_pairs;
};

} // namespace testsupport
