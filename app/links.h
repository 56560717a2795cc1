#pragma once

#include <QString>
#include <vector>

// Web addresses the program opens in the user's browser. Kept in one place so
// that a dead page is mended here and nowhere else.
struct TDriverLink
{
    QString maker;   // button caption
    QString address; // shown as the button's hint and opened on click
};

namespace Links {
// The program's community page ("네이버 카페").
QString CommunityPage();
// The nine makers' USB-driver download pages, in button order (three runs of three).
const std::vector<TDriverLink>& DriverPages();
// Opens an http(s) address in the default browser; anything else is refused.
bool OpenAddress(const QString& address);
} // namespace Links
