#pragma once

// A real FTP server on 127.0.0.1 for the update check (python3's pyftpdlib,
// installed by scripts/install-deps.sh), and a server that accepts
// connections and never says a word.

#include <QFile>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

class TFtpServer
{
public:
    static constexpr const char* User = "tester";
    static constexpr const char* Password = "s3cret:pw";

    ~TFtpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The interpreter that has pyftpdlib: Debian's own first (the package
    // installs there), then whichever python3 the search path finds.
    static QString Python()
    {
        static const QString found = [] {
            for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
                QProcess probe;
                probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
                if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
                    probe.exitCode() == 0)
                    return candidate;
            }
            return QString();
        }();
        return found;
    }

    static bool Available() { return !Python().isEmpty(); }

    bool Start()
    {
        const QString script = qEnvironmentVariable("TESSAVIEW_TESTDATA") + QStringLiteral("/ftpserver.py");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(Python(),
                        {script, m_root.path(), QString::fromLatin1(User), QString::fromLatin1(Password)});
        if (!m_process.waitForStarted(10000))
            return false;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return false;
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0;
    }

    int Port() const { return m_port; }

    bool Put(const QString& name, const QByteArray& content)
    {
        QFile file(m_root.filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

// Accepts every connection and keeps it open without answering.
class TSilentServer : public QTcpServer
{
public:
    TSilentServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                m_sockets << socket;
        });
        listen(QHostAddress::LocalHost);
    }
    int Accepted() const { return int(m_sockets.size()); }
    // The newest connection is open from our side and the peer has not closed it.
    bool LastStillOpen() const
    {
        if (m_sockets.isEmpty() || !m_sockets.last())
            return false;
        QTcpSocket* s = m_sockets.last();
        s->waitForReadyRead(0); // take in a pending close without blocking
        return s->state() == QAbstractSocket::ConnectedState;
    }

private:
    QList<QPointer<QTcpSocket>> m_sockets;
};
