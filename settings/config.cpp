/*
 * Binds each lasting setting of TConfig to an entry in the property table that
 * TCustomConfigManager loads and saves, with a getter and setter acting on the member directly.
 * The entries follow the base's Name and Tag in the order pushed here, which is the order they are
 * loaded, saved and written as text. Small helpers build entries for integer, Boolean and text
 * members. Members with their own rules (window state, filter bytes, log level, check time) get
 * inline entries.
 */
#include "settings/config.h"

#include "base/levelletter.h"

namespace {

// Booleans are stored by these names, with index 0 for false, so the getter indexes by the field.
// The loaders match the names in any case and pass on this spelling.
const QStringList BoolNames{QStringLiteral("False"), QStringLiteral("True")};
// Indexed by int(WindowState), so the order must follow FormState's enumerators: wsNormal is 0 and
// wsMaximized is 2.
const QStringList WindowStateNames{QStringLiteral("wsNormal"), QStringLiteral("wsMinimized"),
                                   QStringLiteral("wsMaximized")};

// The lambdas hold a reference to the member, so an entry is valid only while the owning object
// lives; Properties builds a fresh table on each call. A value that does not convert sets 0.
TConfigProperty IntProperty(const char* name, qint32& field)
{
    return {QString::fromLatin1(name), ConfigKind::Integer, [&field] { return QVariant(field); },
            [&field](const QVariant& v) { field = v.toInt(); }, {}};
}

// The kind is Enumeration with BoolNames as its names, so text and registry loads take only these
// two names. The setter then reads any string other than True, in any case, as false.
TConfigProperty BoolProperty(const char* name, bool& field)
{
    return {QString::fromLatin1(name), ConfigKind::Enumeration,
            [&field] { return QVariant(BoolNames[field ? 1 : 0]); },
            [&field](const QVariant& v) {
                // Accept the value name in any case, or a real Boolean.
                if (v.typeId() == QMetaType::Bool)
                    field = v.toBool();
                else
                    field = v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            },
            BoolNames};
}

TConfigProperty TextProperty(const char* name, QString& field)
{
    return {QString::fromLatin1(name), ConfigKind::Text, [&field] { return QVariant(field); },
            [&field](const QVariant& v) { field = v.toString(); }, {}};
}

} // namespace

TConfig::TConfig(QObject* owner) : TCustomConfigManager(owner)
{
    SetName(QStringLiteral("ConfigManager"));
}

void TConfig::AddProperties(std::vector<TConfigProperty>& t)
{
    t.push_back(IntProperty("Top", Top));
    t.push_back(IntProperty("Left", Left));
    t.push_back(IntProperty("Width", Width));
    t.push_back(IntProperty("Height", Height));
    // The setter compares exactly, case included. The loaders hand it the spelling from
    // WindowStateNames, and a name not in the list leaves WindowState as it was.
    t.push_back({QStringLiteral("WindowState"), ConfigKind::Enumeration,
                 [this] { return QVariant(WindowStateNames[int(WindowState)]); },
                 [this](const QVariant& v) {
                     const qsizetype i = WindowStateNames.indexOf(v.toString());
                     if (i >= 0)
                         WindowState = FormState(i);
                 },
                 WindowStateNames});
    t.push_back(BoolProperty("AutoScroll", AutoScroll));
    t.push_back(BoolProperty("CellAutoHeight", CellAutoHeight));
    t.push_back(BoolProperty("ColumnAutoWidth", ColumnAutoWidth));
    t.push_back(BoolProperty("ShowDataWindow", ShowDataWindow));
    t.push_back(BoolProperty("ShowBrowser", ShowBrowser));
    t.push_back(BoolProperty("ShowFilterControl", ShowFilterControl));
    t.push_back(TextProperty("DelimiterText_1", DelimiterText_1));
    t.push_back(TextProperty("DelimiterText_2", DelimiterText_2));
    t.push_back(TextProperty("Join_Text", Join_Text));
    t.push_back(BoolProperty("Delimiter_Checked", Delimiter_Checked));
    t.push_back(BoolProperty("UrlDecode_Checked", UrlDecode_Checked));
    t.push_back(BoolProperty("UrlEncode_Checked", UrlEncode_Checked));
    t.push_back(BoolProperty("WordWrap_Checked", WordWrap_Checked));
    t.push_back(TextProperty("ThemeName", ThemeName));
    t.push_back(TextProperty("ThemeType", ThemeType));
    t.push_back(IntProperty("DockSite_Width", DockSite_Width));
    t.push_back(IntProperty("FilterControl_Width", FilterControl_Width));
    t.push_back(IntProperty("SourceEditor_Height", SourceEditor_Height));
    t.push_back(IntProperty("FileDialog_Width", FileDialog_Width));
    t.push_back(IntProperty("FileDialog_Height", FileDialog_Height));
    // Text8 loading already refuses any character above U+00FF, so toLatin1 keeps one byte per
    // character and fromLatin1 maps those bytes back unchanged.
    t.push_back({QStringLiteral("FilterString"), ConfigKind::Text8,
                 [this] { return QVariant(QString::fromLatin1(FilterString)); },
                 [this](const QVariant& v) { FilterString = v.toString().toLatin1(); }, {}});
    t.push_back(TextProperty("SelectColumn", SelectColumn));
    t.push_back(TextProperty("ColumnWidth", ColumnWidth));
    t.push_back(TextProperty("AdbPath", AdbPath));
    // A stored level that is not a level letter would end up in the bridge's
    // log filter argument; it falls back to V.
    t.push_back({QStringLiteral("FilteringLogOutput"), ConfigKind::Text,
                 [this] { return QVariant(FilteringLogOutput); },
                 [this](const QVariant& v) { FilteringLogOutput = ValidLevelLetter(v.toString()); }, {}});
    t.push_back(BoolProperty("ExcludeSystemPackage", ExcludeSystemPackage));
    // A value that does not convert leaves the stored time as it was. The loaders also reject NaN
    // and infinities before this setter runs.
    t.push_back({QStringLiteral("LastUpdateCheckDateTime"), ConfigKind::Float,
                 [this] { return QVariant(LastUpdateCheckDateTime); },
                 [this](const QVariant& v) {
                     bool ok = false;
                     const double d = v.toDouble(&ok);
                     if (ok)
                         LastUpdateCheckDateTime = d;
                 },
                 {}});
    t.push_back(TextProperty("UpdateHost", UpdateHost));
    t.push_back(TextProperty("UpdatePort", UpdatePort));
    t.push_back(TextProperty("UpdateUserName", UpdateUserName));
    t.push_back(TextProperty("UpdatePassword", UpdatePassword));
    t.push_back(TextProperty("UpdateConfigURL", UpdateConfigURL));
    t.push_back(TextProperty("UpdateDownloadPath", UpdateDownloadPath));
    t.push_back(BoolProperty("AutoReconnect", AutoReconnect));
    // Last: a stored record from before it was added loads whole, and this
    // one value keeps its default.
    t.push_back(BoolProperty("PerValueEncoding_Checked", PerValueEncoding_Checked));
}
