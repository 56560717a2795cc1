/*
 * Implements the RC4 key schedule in the constructor and the key stream in Process, which share
 * the permutation m_s and the indices m_i and m_j; Wipe clears all three.
 */
#include "updatecheck/rc4.h"

#include <QCryptographicHash>

#include <utility>

TRc4::TRc4(const QByteArray& key)
{
    const QByteArray k = key.isEmpty() ? QByteArray(1, '\0') : key.left(256);
    for (int i = 0; i < 256; ++i)
        m_s[i] = quint8(i);
    quint8 j = 0;
    for (int i = 0; i < 256; ++i) {
        // j wraps modulo 256 through quint8, and the key repeats cyclically: a 20-byte SHA-1 key
        // is used 12 full times plus 16 bytes over the 256 steps.
        j = quint8(j + m_s[i] + quint8(k[i % k.size()]));
        std::swap(m_s[i], m_s[j]);
    }
}

TRc4::~TRc4()
{
    Wipe();
}

QByteArray TRc4::KeyFromPassPhrase(const QString& passPhrase)
{
    return QCryptographicHash::hash(passPhrase.toUtf8(), QCryptographicHash::Sha1);
}

QByteArray TRc4::Process(const QByteArray& data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype n = 0; n < data.size(); ++n) {
        m_i = quint8(m_i + 1);
        m_j = quint8(m_j + m_s[m_i]);
        std::swap(m_s[m_i], m_s[m_j]);
        out[n] = char(quint8(data[n]) ^ m_s[quint8(m_s[m_i] + m_s[m_j])]);
    }
    return out;
}

void TRc4::Wipe()
{
    // volatile so that the compiler keeps the stores of an object about to die
    volatile quint8* s = m_s.data();
    for (int i = 0; i < 256; ++i)
        s[i] = 0;
    m_i = m_j = 0;
}
