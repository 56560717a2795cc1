#pragma once

// A fake device of tests/fakedevice on a free port of its own, reached with
// `adb connect` through the server the test's clients use (TFakeDevice's
// private port), as a device on the network is. Killed when it goes out of
// scope; `adb kill-server` of the fixture ends the connection.

#include "fakedevicefixture.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// Serial "127.0.0.1:PORT"; Log() is the device's log of every request.
class TConnectedDevice
{
public:
    ~TConnectedDevice()
    {
        m_fake.kill();
        m_fake.waitForFinished(5000);
    }
    bool Start(const QStringList& fakeArgs)
    {
        if (!m_dir.isValid())
            return false;
        for (int port = 6600 + int(QCoreApplication::applicationPid() % 200) * 2; port < 7400; port += 2) {
            // Its log goes to a file, read whenever asked, whatever the test's thread does meanwhile.
            m_logPath = m_dir.filePath(QStringLiteral("fake-%1.log").arg(port));
            m_fake.setStandardErrorFile(m_logPath);
            m_fake.setStandardOutputFile(QProcess::nullDevice());
            m_fake.start(QStringLiteral("python3"),
                         QStringList{TFakeDevice::File(QStringLiteral("fake_adbd.py")),
                                     QStringLiteral("--port"), QString::number(port)} +
                             fakeArgs);
            if (!m_fake.waitForStarted(10000))
                return false;
            // It says it listens, or dies because the port is taken.
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 10000 && !Log().contains("listening on") &&
                   m_fake.state() == QProcess::Running)
                QTest::qWait(100);
            if (!Log().contains("listening on")) {
                m_fake.kill();
                m_fake.waitForFinished(5000);
                continue;
            }
            m_serial = QStringLiteral("127.0.0.1:%1").arg(port);
            QProcess connect;
            connect.start(QStringLiteral("adb"), {QStringLiteral("connect"), m_serial});
            if (!connect.waitForFinished(30000) || !connect.readAll().contains("connected to"))
                return false;
            QProcess devices;
            for (int i = 0; i < 100; ++i) {
                devices.start(QStringLiteral("adb"), {QStringLiteral("devices")});
                devices.waitForFinished(10000);
                if (devices.readAll().contains(m_serial.toUtf8() + "\tdevice"))
                    return true;
                QTest::qWait(100);
            }
            return false;
        }
        return false;
    }
    QString Serial() const { return m_serial; }
    QByteArray Log() const
    {
        QFile file(m_logPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_fake;
    QString m_logPath;
    QString m_serial;
};
