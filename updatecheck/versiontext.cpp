/*
 * Splits version texts at dots into four unsigned parts and compares them numerically, part by
 * part.
 */
#include "updatecheck/versiontext.h"

#include "base/text.h"

#include <QStringList>

#include <array>

namespace {

constexpr int PartCount = 4;

bool IsNumber(QStringView part)
{
    // Nine digits at most keep the value below 10^9, so toUInt cannot overflow a quint32.
    if (part.isEmpty() || part.size() > 9)
        return false;
    for (QChar c : part)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::array<quint32, PartCount> Parts(const QString& text)
{
    std::array<quint32, PartCount> parts{};
    const QStringList pieces = text.split(u'.');
    for (int i = 0; i < PartCount && i < pieces.size(); ++i) {
        const QStringView part = Trim(QStringView(pieces[i]));
        if (IsNumber(part))
            parts[i] = part.toUInt();
    }
    return parts;
}

} // namespace

int CompareVersionText(const QString& a, const QString& b)
{
    const auto left = Parts(a);
    const auto right = Parts(b);
    for (int i = 0; i < PartCount; ++i) {
        // The first differing part decides, numerically: 1.10 against 1.9 compares 10 with 9 and
        // returns -1.
        if (left[i] > right[i])
            return -1;
        if (left[i] < right[i])
            return 1;
    }
    return 0;
}

bool IsVersionText(const QString& text)
{
    const QStringList pieces = text.split(u'.');
    // Empty pieces fail IsNumber, so an empty text, 1..2 and a trailing dot are all refused.
    if (pieces.size() > PartCount)
        return false;
    for (const QString& piece : pieces)
        if (!IsNumber(Trim(QStringView(piece))))
            return false;
    return true;
}
