#pragma once

#include "settings/customconfigmanager.h"

#include <QByteArray>
#include <QString>

enum class FormState
{
    wsNormal,
    wsMinimized,
    wsMaximized,
};

// The one record of user settings that survives between runs. Plain data:
// no setters with side effects, no validation; the feature that applies a
// value checks it. Owned by the main window (`FConfig`). Main thread only,
// except that worker threads read AdbPath once when they build their command line.
class TConfig : public TCustomConfigManager
{
    Q_OBJECT
public:
    explicit TConfig(QObject* owner = nullptr);

    qint32 Top = 0;
    qint32 Left = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    FormState WindowState = FormState::wsNormal;
    bool AutoScroll = false;
    bool CellAutoHeight = false;
    bool ColumnAutoWidth = true;
    bool ShowDataWindow = false;
    bool ShowBrowser = false;
    bool ShowFilterControl = false;
    QString DelimiterText_1 = QStringLiteral("?");
    QString DelimiterText_2 = QStringLiteral("&");
    QString Join_Text;
    bool Delimiter_Checked = true;
    bool UrlDecode_Checked = false;
    bool UrlEncode_Checked = true;
    bool PerValueEncoding_Checked = false; // "값 단위 인코딩": split and join value by value
    bool WordWrap_Checked = false;
    QString ThemeName = QStringLiteral("4");
    QString ThemeType = QStringLiteral("Office11");
    qint32 DockSite_Width = 0;
    qint32 FilterControl_Width = 280;
    qint32 SourceEditor_Height = 0;
    // The log files' open/save dialog as the user left it; 0: never resized.
    qint32 FileDialog_Width = 0;
    qint32 FileDialog_Height = 0;
    QByteArray FilterString; // ASCII only
    QString SelectColumn;
    QString ColumnWidth;
    QString AdbPath; // empty, or a folder ending with the folder separator
    QString FilteringLogOutput = QStringLiteral("V");
    bool ExcludeSystemPackage = true;
    bool AutoReconnect = true;
    double LastUpdateCheckDateTime = DefaultLastUpdateCheck; // days since 1899-12-30
    // The update server, each value enciphered (Base64 of RC4, see
    // updatecheck/settingscipher.h); all empty by default: no server, no check.
    QString UpdateHost;
    QString UpdatePort;
    QString UpdateUserName;
    QString UpdatePassword;
    QString UpdateConfigURL;
    QString UpdateDownloadPath;

    static constexpr double DefaultLastUpdateCheck = 40909.0; // 2012-01-01 00:00

protected:
    void AddProperties(std::vector<TConfigProperty>& table) override;
};
