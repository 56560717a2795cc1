#include "logcat/captureresume.h"

#include "logcat/logparser.h"
#include "logcat/recordstore.h"

#include <algorithm>

namespace {

// Records of one time stamp kept for the replay; a real log writes far fewer
// in one millisecond.
constexpr size_t MaxTail = 65536;

// "MM-DD hh:mm:ss.mmm": what `-T` takes. Anything else (a line the parser
// could not read) neither goes to the bridge nor counts as a time.
bool IsLogcatTime(QByteArrayView t)
{
    static constexpr char Shape[] = "00-00 00:00:00.000";
    if (t.size() != qsizetype(sizeof(Shape) - 1))
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (Shape[i] == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != Shape[i])
            return false;
    }
    return true;
}

} // namespace

void TCaptureResume::Reset()
{
    m_lastTime.clear();
    m_tail.clear();
    m_pending.clear();
    m_notedRecId = 0;
    m_replaying = false;
}

QByteArray TCaptureResume::Key(QByteArrayView pid, QByteArrayView tag, QByteArrayView text)
{
    QByteArray key;
    key.reserve(pid.size() + tag.size() + text.size() + 2);
    key.append(pid).append('\0').append(tag).append('\0').append(text);
    return key;
}

void TCaptureResume::NoteStored(const TRecordStore& store)
{
    // Walk back from the newest record over the records of its time stamp
    // that were not noted yet.
    std::vector<QByteArray> newest;
    QByteArray time;
    bool reachedOlder = false;
    const qsizetype count = store.RecordCount();
    TRecordCursor cursor(store);
    for (qsizetype r = count - 1; r >= 0; --r) {
        const TRecordRef& record = cursor.At(TRecordIndex{quint32(r)});
        if (record.RecId() <= m_notedRecId)
            break;
        const QByteArrayView t = record.Utf8(LogField::Time);
        if (!IsLogcatTime(t))
            continue; // a separator, or a line without a time
        if (time.isEmpty()) {
            time = t.toByteArray();
        } else if (t != QByteArrayView(time)) {
            reachedOlder = true;
            break;
        }
        if (newest.size() < MaxTail)
            newest.push_back(
                Key(record.Utf8(LogField::Pid), record.Utf8(LogField::Tag), record.Utf8(LogField::Text)));
    }
    if (count > 0)
        m_notedRecId = std::max(m_notedRecId, store.RecId(TRecordIndex{quint32(count - 1)}));
    if (time.isEmpty())
        return;
    std::reverse(newest.begin(), newest.end());
    if (reachedOlder || time != m_lastTime)
        m_tail.clear();
    for (QByteArray& key : newest) {
        if (m_tail.size() < MaxTail)
            m_tail.push_back(std::move(key));
    }
    m_lastTime = time;
}

QByteArray TCaptureResume::SeparatorLine(const QDateTime& lost, const QDateTime& back)
{
    const QString line =
        QStringLiteral("--------- 연결 끊김 %1, 다시 연결 %2")
            .arg(lost.toString(QStringLiteral("HH:mm:ss")), back.toString(QStringLiteral("HH:mm:ss")));
    return line.toUtf8();
}

QByteArray TCaptureResume::WaitOverLine(const QDateTime& at)
{
    return QStringLiteral("--------- 재연결 대기 종료 %1")
        .arg(at.toString(QStringLiteral("HH:mm:ss")))
        .toUtf8();
}

QByteArray TCaptureResume::Resumed(const QDateTime& lost, const QDateTime& back)
{
    m_pending = m_tail;
    m_replaying = !m_lastTime.isEmpty();
    return SeparatorLine(lost, back);
}

void TCaptureResume::Filter(const TLogLines& in, TLogLines& out)
{
    qsizetype i = 0;
    for (; i < in.Count() && m_replaying; ++i) {
        const QByteArrayView line = in.Line(i);
        TParsedLine parsed;
        if (!ParseLogLine(line, parsed))
            continue; // an empty line makes no record anyway
        if (parsed.separator) {
            if (parsed.text.startsWith("--------- beginning of"))
                continue;
            m_replaying = false;
            break;
        }
        if (!IsLogcatTime(parsed.time)) {
            m_replaying = false;
            break;
        }
        if (parsed.time < QByteArrayView(m_lastTime))
            continue;
        if (parsed.time == QByteArrayView(m_lastTime)) {
            // The store keeps a TAB as two spaces.
            QByteArray text = parsed.text.toByteArray();
            if (parsed.textHasTab)
                text.replace('\t', "  ");
            const QByteArray key = Key(parsed.pid, parsed.tag, text);
            const auto it = std::find(m_pending.begin(), m_pending.end(), key);
            if (it != m_pending.end()) {
                m_pending.erase(it);
                continue;
            }
        }
        m_replaying = false;
        break;
    }
    if (!m_replaying)
        m_pending.clear();
    for (; i < in.Count(); ++i)
        out.Append(in.Line(i));
}
