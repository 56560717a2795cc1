#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The RC4 stream cipher, keyed by the SHA-1 hash of a pass phrase, as the
// update check's stored connection values are enciphered. RC4 is weak; it
// keeps the values out of plain sight in the settings, nothing more.
// One object per value: the key stream runs on across calls. Any thread.
class TRc4
{
public:
    // Keys the cipher with `key` as it is (1 to 256 bytes; an empty key is
    // taken as one zero byte).
    explicit TRc4(const QByteArray& key);
    ~TRc4();
    TRc4(const TRc4&) = delete;
    TRc4& operator=(const TRc4&) = delete;

    // A cipher keyed by SHA-1(passPhrase as UTF-8).
    static QByteArray KeyFromPassPhrase(const QString& passPhrase);

    // Enciphers or deciphers (the same operation) the next bytes of the stream.
    QByteArray Process(const QByteArray& data);
    // Overwrites the key state.
    void Wipe();

private:
    std::array<quint8, 256> m_s{};
    quint8 m_i = 0;
    quint8 m_j = 0;
};
