#pragma once

#include "logcat/loglines.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

class TRecordStore;

// What a capture needs to go on after its device went away and came back:
// the time of the last stored record (the bridge's `-T` replays the log from
// that time on), the records that share that time (the replay repeats them,
// and they are skipped), and the separator record that marks the gap.
//
// Use: NoteStored after every batch appended to the store; Resumed when the
// capture starts again; Filter on the batches of the resumed capture. Main
// thread (the store's). Cheap: NoteStored looks only at the new records of
// the last time stamp, Filter parses lines only until the replay is over.
class TCaptureResume
{
public:
    // Forgets everything (a new capture).
    void Reset();

    // Takes in the records appended since the last call (by recid; numbering
    // may go on over a store emptied in between).
    void NoteStored(const TRecordStore& store);

    // The time of the last stored record with a time, as printed by
    // `logcat -v time` ("MM-DD hh:mm:ss.mmm"); empty when there was none.
    QString LastTime() const { return QString::fromUtf8(m_lastTime); }

    // The capture starts again: from now on Filter skips the replay. Returns
    // the separator line "--------- 연결 끊김 HH:MM:SS, 다시 연결 HH:MM:SS".
    QByteArray Resumed(const QDateTime& lost, const QDateTime& back);
    static QByteArray SeparatorLine(const QDateTime& lost, const QDateTime& back);
    // The record that ends a wait for the device that ran out:
    // "--------- 재연결 대기 종료 HH:MM:SS".
    static QByteArray WaitOverLine(const QDateTime& at);

    // Copies to `out` the lines of `in` that are new. While the replay lasts,
    // a line is dropped when it is a "--------- beginning of" line, has an
    // earlier time than the last stored record, or has the same time, pid,
    // tag and text as one of the stored records of that time (each stored
    // record matches once). The first other line ends the replay.
    void Filter(const TLogLines& in, TLogLines& out);
    bool Replaying() const { return m_replaying; }

private:
    static QByteArray Key(QByteArrayView pid, QByteArrayView tag, QByteArrayView text);

    QByteArray m_lastTime;
    // Keys of the stored records of m_lastTime, oldest first.
    std::vector<QByteArray> m_tail;
    // What the replay may still repeat.
    std::vector<QByteArray> m_pending;
    quint32 m_notedRecId = 0;
    bool m_replaying = false;
};
