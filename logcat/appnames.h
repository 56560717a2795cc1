#pragma once

#include "logcat/appnametable.h"
#include "logcat/appnamethread.h"
#include "logcat/recordstore.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TWorkerThreads;

// Application names for the records of a capture: owns the pid-to-name table
// (`FArrAppList`) and the name thread (`FAppNameThread`, at most one), and
// answers the record store's lookup. The first record of an unmarked pid
// marks it and, when no refresh runs, starts one; the refresh's listing fills
// the table on the main thread, and later records of the pid get the name.
//
// What it needs from outside comes through std::function, so a window and a
// headless tool can both drive it: the bridge folder (AdbPath), the serial of
// the device being captured (read when a refresh starts), and an optional
// busy hook whose returned token is held while a listing is applied (a
// window shows its wait cursor for that long).
//
// Records appended before their pid had a name get it later: after a listing
// is applied, the store that looked the pids up fills in the names of its
// unnamed records (TRecordStore::FillAppNames). ActivityManager's lines name
// pids at once: "Start proc PID:NAME/..." (or the older "Start proc NAME for
// ... pid=PID") assigns the name; "Process NAME (pid PID) has died" gives the
// dying process's unnamed records its name and forgets the pid, so a new
// process that reuses it asks for a refresh.
//
// Main thread only. Shutdown() (also run by the destructor) cuts the running
// name thread loose and waits for it briefly; afterwards nothing calls in
// and no refresh starts.
class TAppNames : public QObject, public IAppNameLookup, private IAppNameThreadHost
{
    Q_OBJECT
public:
    using TStringSource = std::function<QString()>;
    using TBusyHook = std::function<std::shared_ptr<void>()>;

    explicit TAppNames(QObject* parent = nullptr);
    ~TAppNames() override;

    void SetAdbPathSource(TStringSource source) { m_adbPath = std::move(source); }
    void SetDeviceNameSource(TStringSource source) { m_deviceName = std::move(source); }
    void SetBusyHook(TBusyHook hook) { m_busy = std::move(hook); }

    // Recreates the table, every pid unmarked (`InitArrayAppList`). A refresh
    // still running belongs to the capture before; it is cut loose, and its
    // listing is never applied.
    void InitArrayAppList();
    // Makes the table absent (a loaded log file): lookups give no name and
    // start nothing. A running refresh is cut loose as above.
    void DropAppList();
    const TAppNameTable& Table() const { return FArrAppList; }

    // IAppNameLookup: the name id for `pid` in `store` (0 = none); marks an
    // unmarked pid and starts a refresh when none runs. O(1); a name is
    // interned into the store once per store generation. `later` is set for a
    // pid without a name while the table exists.
    quint32 LookupApp(int pid, TRecordStore& store, bool& later) override;
    // IAppNameLookup: learns names from ActivityManager's process lines.
    void NoteActivityManager(QByteArrayView text, TRecordStore& store) override;

    // What an ActivityManager line says about a process: started (name
    // known), died, or nothing. Pure; any thread.
    enum class ProcessEvent
    {
        None,
        Started,
        Died,
    };
    struct TProcessNote
    {
        ProcessEvent event = ProcessEvent::None;
        int pid = 0;
        QByteArray name;
    };
    static TProcessNote ReadProcessNote(QByteArrayView text);

    // Starts a refresh for the current device (`StartAppNameThread`); does
    // nothing while one runs or after Shutdown().
    void StartAppNameThread();
    TAppNameThread* AppNameThread() const { return FAppNameThread; }
    bool IsRefreshing() const { return FAppNameThread != nullptr; }

    // Fills the table from a process listing (`UpdateApplicationName`). Does
    // nothing without a table.
    void UpdateApplicationName(const QStringList& list) override;

    // Cuts the running refresh loose and waits for it (the runner kills its
    // `ps` and leaves within 100 ms). Safe to call more than once.
    void Shutdown();

Q_SIGNALS:
    // A listing was applied to the table.
    void NamesUpdated();
    // The running refresh ended (after OnAppNameThreadTerminate).
    void RefreshEnded();

private:
    void OnAppNameThreadTerminate();
    void DetachRunningThread();
    // Gives the store's unnamed records the names the table now has.
    void FillStoreNames();

    TAppNameTable FArrAppList;
    TAppNameThread* FAppNameThread = nullptr;
    TStringSource m_adbPath;
    TStringSource m_deviceName;
    TBusyHook m_busy;
    TWorkerThreads* m_threads;
    bool m_shutdown = false;

    // Store id per table name index, for the store generation it was made in.
    std::vector<quint32> m_storeIds;
    quint64 m_storeGeneration = 0;
    // The store that looks names up here, for filling names in later.
    QPointer<TRecordStore> m_store;
};
