#include "logcat/appnames.h"

#include "logcat/appnamelisting.h"

#include "base/workerthreads.h"

#include <utility>

namespace {

// The runner kills its child and leaves its wait within 100 ms of the request
// (1 s more at most for a child slow to die); this bound only matters for a
// thread stuck elsewhere.
constexpr int ShutdownWaitMs = 3000;

} // namespace

TAppNames::TAppNames(QObject* parent) : QObject(parent), m_threads(new TWorkerThreads(this)) {}

TAppNames::~TAppNames()
{
    Shutdown();
}

void TAppNames::InitArrayAppList()
{
    DetachRunningThread();
    FArrAppList.InitArrayAppList();
    m_storeIds.clear();
}

void TAppNames::DropAppList()
{
    DetachRunningThread();
    FArrAppList.Drop();
    m_storeIds.clear();
}

void TAppNames::DetachRunningThread()
{
    // Its listing may be of another device, and the pids it would fill were
    // marked in the table that is going away; it ends and frees itself.
    if (FAppNameThread)
        m_threads->Detach(std::exchange(FAppNameThread, nullptr));
}

quint32 TAppNames::LookupApp(int pid, TRecordStore& store)
{
    bool marked = false;
    const quint32 index = FArrAppList.LookupAndMark(pid, marked);
    if (marked && !FAppNameThread)
        StartAppNameThread();
    if (index == TAppNameTable::NoName)
        return 0;

    if (store.Generation() != m_storeGeneration) {
        m_storeIds.clear();
        m_storeGeneration = store.Generation();
    }
    if (index >= m_storeIds.size())
        m_storeIds.resize(size_t(FArrAppList.NameCount()) + 1, 0);
    quint32& id = m_storeIds[index];
    if (id == 0)
        id = store.InternApp(FArrAppList.Name(index));
    return id;
}

void TAppNames::StartAppNameThread()
{
    if (m_shutdown || FAppNameThread)
        return;
    auto* thread = new TAppNameThread(this, m_adbPath ? m_adbPath() : QString(),
                                      m_deviceName ? m_deviceName() : QString());
    FAppNameThread = thread;
    m_threads->Start(thread, [this] { OnAppNameThreadTerminate(); });
}

void TAppNames::OnAppNameThreadTerminate()
{
    FAppNameThread = nullptr;
    Q_EMIT RefreshEnded();
}

void TAppNames::UpdateApplicationName(const QStringList& list)
{
    if (!FArrAppList.Exists())
        return;
    const std::shared_ptr<void> busy = m_busy ? m_busy() : nullptr;
    AppNameListing::ApplyProcessListing(list, FArrAppList);
    Q_EMIT NamesUpdated();
}

void TAppNames::Shutdown()
{
    if (m_shutdown)
        return;
    m_shutdown = true;
    FAppNameThread = nullptr;
    m_threads->Shutdown(ShutdownWaitMs);
}
