/*
 * Holds the program's fixed web addresses: a community page and a list of driver download pages.
 * The list is built once as a static vector on first call, and several entries share one general
 * driver-list address. OpenAddress parses strictly and passes only http and https addresses to the
 * desktop's URL handler.
 */
#include "app/links.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// Makers without a driver page of their own (or no longer in business) point
// at the Android list of OEM USB drivers.
const QString OemDriverList = QStringLiteral("https://developer.android.com/studio/run/oem-usb");
} // namespace

namespace Links {

QString CommunityPage()
{
    return QStringLiteral("https://cafe.naver.com/tessaview");
}

const std::vector<TDriverLink>& DriverPages()
{
    static const std::vector<TDriverLink> pages{
        {QStringLiteral("HTC"), OemDriverList},
        {QStringLiteral("KT Tech"), OemDriverList},
        {QStringLiteral("LG Mobile"), OemDriverList},
        {QStringLiteral("Motorola"), QStringLiteral("https://en-us.support.motorola.com/app/usb-drivers")},
        {QStringLiteral("Pantech"), OemDriverList},
        {QStringLiteral("Samsung"), QStringLiteral("https://developer.samsung.com/android-usb-driver")},
        {QStringLiteral("SK Telesys"), OemDriverList},
        {QStringLiteral("Sony Ericsson"), OemDriverList},
        {QStringLiteral("Google USB Driver"), QStringLiteral("https://developer.android.com/studio/run/win-usb")},
    };
    return pages;
}

bool OpenAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // An invalid address or any other scheme returns false and opens nothing; a file: address, for
    // one, is refused.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    // The result is whether the desktop handler accepted the address.
    return QDesktopServices::openUrl(url);
}

} // namespace Links
