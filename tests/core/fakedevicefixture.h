#pragma once

// The fake Android device of tests/fakedevice behind a private, real adb
// server: started on ports away from the defaults (so another fake device or
// server on this machine is left alone) and stopped by process id.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <signal.h>
#include <sys/types.h>

class TFakeDevice
{
public:
    TFakeDevice() : m_savedHome(qgetenv("HOME")) {}
    ~TFakeDevice() { Stop(); }
    TFakeDevice(const TFakeDevice&) = delete;
    TFakeDevice& operator=(const TFakeDevice&) = delete;

    // Why the end-to-end tests cannot run here, or "" when they can.
    static QString Unavailable()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("adb")).isEmpty())
            return QStringLiteral("adb is not installed (Debian package adb); the test needs the real bridge");
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            return QStringLiteral("python3 is not installed; the fake device needs it");
        if (!QFile::exists(Folder().filePath(QStringLiteral("harness.sh"))))
            return QStringLiteral("TESSAVIEW_FAKEDEVICE must name tests/fakedevice (set by ctest)");
        return QString();
    }

    static QDir Folder() { return QDir(qEnvironmentVariable("TESSAVIEW_FAKEDEVICE")); }
    static QString File(const QString& name) { return Folder().filePath(name); }

    // A free loopback port pair; when `withDevice`, the fake device runs with
    // `fakeArgs` (fake_adbd.py options) and the server is up with the device
    // listed. Points this process's bridge clients (they inherit the
    // environment) at the private server. `output` receives the harness's text.
    bool Start(const QStringList& fakeArgs, QByteArray* output = nullptr)
    {
        m_state = std::make_unique<QTemporaryDir>();
        if (!m_state->isValid())
            return false;
        for (int attempt = 0; attempt < 6 && !m_started; ++attempt) {
            if (!PickPorts(attempt))
                continue;
            m_started = RunHarness(QStringList{QStringLiteral("start")} + fakeArgs, output);
            if (!m_started)
                RunHarness({QStringLiteral("stop")});
        }
        if (m_started)
            PointClientsHere();
        return m_started;
    }

    // Only the private port: no server and no device run yet. The first
    // client command starts the server by itself (KillServer() ends it).
    bool PrepareWithoutDevice()
    {
        m_state = std::make_unique<QTemporaryDir>();
        if (!m_state->isValid())
            return false;
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (PickPorts(attempt)) {
                m_serverOwn = true;
                PointClientsHere();
                return true;
            }
        }
        return false;
    }

    // Another device on the same server, announced to it as an emulator
    // does (`--notify-adb-port`): a free odd port of 5555..5585 is chosen.
    // Returns its port (0 when none came up); its serial is emulator-(port-1).
    int AddDevice(const QStringList& fakeArgs = {}, QByteArray* output = nullptr)
    {
        for (int port = 5585; port >= 5555; port -= 2) {
            if (port == m_devPort || m_added.contains(port) || !PortFree(port))
                continue;
            if (RunHarness(QStringList{QStringLiteral("add"), QString::number(port)} + fakeArgs, output)) {
                m_added.append(port);
                return port;
            }
        }
        return 0;
    }
    // The added device goes away, as if unplugged.
    bool RemoveDevice(int port)
    {
        m_added.removeAll(port);
        return RunHarness({QStringLiteral("remove"), QString::number(port)});
    }
    static QString SerialOf(int port) { return QStringLiteral("emulator-%1").arg(port - 1); }
    // The log of every request an added device got.
    QByteArray FakeLog(int port) const
    {
        QFile log(StatePath(QStringLiteral("fake-%1.log").arg(port)));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // A device reached by `adb connect 127.0.0.1:PORT` (a free port of
    // 6500..6599); returns its serial, or "" when it did not connect. Its
    // log is ConnectedLog().
    QString ConnectDevice(const QStringList& fakeArgs = {})
    {
        for (int port = 6500 + int(QCoreApplication::applicationPid() % 50); port < 6600; ++port) {
            if (!PortFree(port))
                continue;
            m_connected = std::make_unique<QProcess>();
            m_connected->setStandardErrorFile(StatePath(QStringLiteral("connected.log")));
            m_connected->start(QStringLiteral("python3"),
                               QStringList{File(QStringLiteral("fake_adbd.py")), QStringLiteral("--port"),
                                           QString::number(port)} +
                                   fakeArgs);
            if (!m_connected->waitForStarted(10000))
                return QString();
            const QString serial = QStringLiteral("127.0.0.1:%1").arg(port);
            for (int attempt = 0; attempt < 50; ++attempt) {
                QProcess connect;
                connect.start(QStringLiteral("adb"), {QStringLiteral("connect"), serial});
                connect.waitForFinished(10000);
                if (connect.readAllStandardOutput().contains("connected to"))
                    return serial;
                QThread::msleep(100);
            }
            return QString();
        }
        return QString();
    }
    // `adb disconnect` of that device.
    bool DisconnectDevice(const QString& serial)
    {
        QProcess disconnect;
        disconnect.start(QStringLiteral("adb"), {QStringLiteral("disconnect"), serial});
        return disconnect.waitForFinished(10000) && disconnect.exitCode() == 0;
    }
    QByteArray ConnectedLog() const
    {
        QFile log(StatePath(QStringLiteral("connected.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    void Stop()
    {
        if (m_connected) {
            m_connected->kill();
            m_connected->waitForFinished(5000);
            m_connected.reset();
        }
        m_added.clear();
        if (m_started)
            RunHarness({QStringLiteral("stop")});
        m_started = false;
        if (m_serverOwn)
            KillServer();
        m_serverOwn = false;
        qunsetenv("ANDROID_ADB_SERVER_PORT");
        qputenv("HOME", m_savedHome);
    }

    QString Serial() const { return QStringLiteral("emulator-%1").arg(m_devPort - 1); }
    int AdbPort() const { return m_adbPort; }
    QString StatePath(const QString& name = QString()) const
    {
        return name.isEmpty() ? m_state->path() : m_state->filePath(name);
    }
    // The device's log of every service it opened.
    QByteArray FakeLog() const
    {
        QFile log(StatePath(QStringLiteral("fake.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Ends a server that a client started by itself on our port: asks it to
    // stop, then kills, by process id, every adb process still serving the port.
    void KillServer()
    {
        QProcess kill;
        kill.start(QStringLiteral("adb"), {QStringLiteral("kill-server")});
        kill.waitForFinished(10000);
        const QByteArray marker = "ANDROID_ADB_SERVER_PORT=" + QByteArray::number(m_adbPort);
        const QDir proc(QStringLiteral("/proc"));
        for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (!isPid || pid == QCoreApplication::applicationPid())
                continue;
            QFile environ(proc.filePath(entry + QStringLiteral("/environ")));
            QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
            if (!environ.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray program = cmdline.readAll().split('\0').value(0);
            if (!program.endsWith("adb"))
                continue;
            if (environ.readAll().split('\0').contains(marker))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    // The harness with our ports and state folder.
    bool RunHarness(const QStringList& args, QByteArray* output = nullptr)
    {
        QProcess harness;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STATE_DIR"), m_state->path());
        env.insert(QStringLiteral("ADB_PORT"), QString::number(m_adbPort));
        env.insert(QStringLiteral("DEV_PORT"), QString::number(m_devPort));
        harness.setProcessEnvironment(env);
        harness.setProcessChannelMode(QProcess::MergedChannels);
        harness.start(File(QStringLiteral("harness.sh")), args);
        const bool ok = harness.waitForFinished(90000) && harness.exitStatus() == QProcess::NormalExit &&
                        harness.exitCode() == 0;
        if (output)
            *output = harness.readAll();
        return ok;
    }

    // Runs tests/fakedevice/testdata.py with the given arguments.
    static bool MakeTestData(const QStringList& args)
    {
        return QProcess::execute(QStringLiteral("python3"),
                                 QStringList{File(QStringLiteral("testdata.py"))} + args) == 0;
    }

private:
    bool PickPorts(int attempt)
    {
        // The emulator probe covers odd device ports 5555..5585.
        const int salt = int((QCoreApplication::applicationPid() + attempt * 7) % 13);
        m_devPort = 5559 + 2 * salt;
        m_adbPort = 15137 + 10 * salt + attempt;
        return PortFree(m_devPort) && PortFree(m_adbPort);
    }

    static bool PortFree(int port)
    {
        // python3 is there anyway (the fake device); the core links no network module.
        // SO_REUSEADDR, as the fake device and the adb server bind: a port an
        // earlier test left in TIME_WAIT is free for them, one in use is not.
        QProcess probe;
        probe.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import socket,sys\ns=socket.socket()\n"
                                    "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                    "s.bind(('127.0.0.1',int(sys.argv[1])))"),
                     QString::number(port)});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
               probe.exitCode() == 0;
    }

    void PointClientsHere()
    {
        // HOME keeps a server a client might start by itself away from the
        // real home folder.
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(m_adbPort));
        const QString home = m_state->filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
    }

    std::unique_ptr<QTemporaryDir> m_state;
    QByteArray m_savedHome;
    int m_adbPort = 0;
    int m_devPort = 0;
    bool m_started = false;
    bool m_serverOwn = false;
    QList<int> m_added;
    std::unique_ptr<QProcess> m_connected;
};
