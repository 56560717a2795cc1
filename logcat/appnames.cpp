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

quint32 TAppNames::LookupApp(int pid, TRecordStore& store, bool& later)
{
    bool marked = false;
    const quint32 index = FArrAppList.LookupAndMark(pid, marked);
    if (marked && !FAppNameThread)
        StartAppNameThread();
    if (index == TAppNameTable::NoName) {
        later = FArrAppList.Exists() && pid > 0 && TAppNameTable::InRange(pid);
        if (later && m_store != &store)
            m_store = &store;
        return 0;
    }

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
    FillStoreNames();
    Q_EMIT NamesUpdated();
}

void TAppNames::FillStoreNames()
{
    if (!m_store)
        return;
    TRecordStore& store = *m_store;
    // One notice for the whole listing.
    store.DisableControls();
    for (const int pid : store.UnnamedPids()) {
        const QByteArray name = FArrAppList.AppName(pid);
        if (!name.isEmpty())
            store.FillAppNames(pid, name);
    }
    store.EnableControls();
}

namespace {

// Skips `word` at `pos`; false when the text does not continue with it.
bool Expect(QByteArrayView text, qsizetype& pos, QByteArrayView word)
{
    if (!text.sliced(pos).startsWith(word))
        return false;
    pos += word.size();
    return true;
}

// A decimal pid at `pos` (1..999999999); -1 when there is none.
int ReadPid(QByteArrayView text, qsizetype& pos)
{
    qint64 value = 0;
    const qsizetype start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
        value = value * 10 + (text[pos++] - '0');
    return pos > start && value > 0 ? int(value) : -1;
}

// A process name at `pos`: up to a space, '/', '(' or the end. The part after
// a ':' (a second process of the package) is cut, as the listing cuts it.
QByteArray ReadName(QByteArrayView text, qsizetype& pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '/' && text[pos] != '(')
        ++pos;
    QByteArrayView name = text.sliced(start, pos - start);
    if (const qsizetype colon = name.indexOf(':'); colon >= 0)
        name = name.first(colon);
    return name.toByteArray();
}

} // namespace

TAppNames::TProcessNote TAppNames::ReadProcessNote(QByteArrayView text)
{
    TProcessNote note;
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (Expect(text, pos, "Start proc ")) {
        const qsizetype afterWord = pos;
        const int pid = ReadPid(text, pos);
        if (pid > 0 && pos < text.size() && text[pos] == ':') {
            ++pos;
            note.name = ReadName(text, pos);
            note.pid = pid;
        } else {
            // Older form: "Start proc NAME for activity ...: pid=PID uid=..."
            pos = afterWord;
            note.name = ReadName(text, pos);
            const qsizetype at = text.indexOf(QByteArrayView(" pid="), pos);
            if (at < 0)
                return {};
            pos = at + 5;
            note.pid = ReadPid(text, pos);
        }
        if (note.pid > 0 && !note.name.isEmpty())
            note.event = ProcessEvent::Started;
        return note.event == ProcessEvent::None ? TProcessNote() : note;
    }
    if (Expect(text, pos, "Process ")) {
        note.name = ReadName(text, pos);
        if (!Expect(text, pos, " (pid "))
            return {};
        note.pid = ReadPid(text, pos);
        if (note.pid <= 0 || !Expect(text, pos, ") has died") || note.name.isEmpty())
            return {};
        note.event = ProcessEvent::Died;
        return note;
    }
    return {};
}

void TAppNames::NoteActivityManager(QByteArrayView text, TRecordStore& store)
{
    if (!FArrAppList.Exists())
        return;
    const TProcessNote note = ReadProcessNote(text);
    if (note.event == ProcessEvent::None || !TAppNameTable::InRange(note.pid))
        return;
    if (note.event == ProcessEvent::Started) {
        FArrAppList.Assign(note.pid, note.name);
        store.FillAppNames(note.pid, note.name);
    } else {
        // Its records so far are the dying process's; a later process with
        // this pid is another one.
        store.FillAppNames(note.pid, note.name);
        FArrAppList.Forget(note.pid);
    }
}

void TAppNames::Shutdown()
{
    if (m_shutdown)
        return;
    m_shutdown = true;
    FAppNameThread = nullptr;
    m_threads->Shutdown(ShutdownWaitMs);
}
