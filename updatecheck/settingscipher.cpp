/*
 * Enciphers and deciphers stored connection values. Each call builds a new TRc4 from the same
 * fixed pass phrase, so every value starts at the beginning of the key stream, and Process
 * deciphers what it enciphered.
 */
#include "updatecheck/settingscipher.h"

#include "updatecheck/rc4.h"

#include <QStringDecoder>

namespace {
// Fixed in the program: the values are obscured, not protected.
const QString PassPhrase = QStringLiteral("Tessaview update connection");
} // namespace

QString EncipherSetting(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    TRc4 cipher(TRc4::KeyFromPassPhrase(PassPhrase));
    return QString::fromLatin1(cipher.Process(plain.toUtf8()).toBase64());
}

QString DecipherSetting(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Any character outside the Base64 alphabet aborts decoding here, including the '?' that
    // toLatin1 leaves for a non-Latin-1 character.
    if (!decoded)
        return {};
    TRc4 cipher(TRc4::KeyFromPassPhrase(PassPhrase));
    const QByteArray plain = cipher.Process(*decoded);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(plain);
    if (utf8.hasError())
        return {};
    return text;
}
