#pragma once

// Shared by the data window tests: a host that records what the tools ask of
// the main window.

#include "tools/ui/datawindowhost.h"

#include <QStringList>

class TFakeDataWindowHost : public IDataWindowHost
{
public:
    bool FormCreating() const override { return false; }
    bool DataWindowVisible() const override { return visible; }
    void ShowDataWindow() override { visible = true; }
    void ShowBrowserPane() override {}
    QString CopyTableSelection() override { return tableSelection; }
    QString ThemeType() const override { return themeType; }
    QPalette TableLook() const override { return tableLook; }
    TUrlToolInputs UrlToolInputs() const override { return urlInputs; }
    void SetUrlToolInputs(const TUrlToolInputs& inputs) override { urlInputs = inputs; }
    bool WordWrapChecked() const override { return wordWrap; }
    void SetWordWrapChecked(bool on) override { wordWrap = on; }
    int SourceEditorHeight() const override { return 0; }
    void SetSourceEditorHeight(int) override {}
    // Each notice as "caption|text".
    void ShowAlert(const QString& caption, const QString& text) override { alerts << caption + u'|' + text; }

    bool visible = false;
    bool wordWrap = false;
    QString tableSelection;
    QString themeType = QStringLiteral("Office11");
    QPalette tableLook;
    // The program's first-start values.
    TUrlToolInputs urlInputs{QStringLiteral("?"), QStringLiteral("&"), QString(), true, false, true};
    QStringList alerts;
};
