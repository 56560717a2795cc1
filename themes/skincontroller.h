#pragma once

#include "themes/skin.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class QStyle;

// The program's one holder of the current look: a look kind (0 "Flat",
// 1 "Standard", 2 "UltraFlat", 3 "Office11"), the native-style switch, the
// skin name and whether skins are in use. Its designed state is kind 3 with
// the built-in skin "Blue" in use. Apply() puts the look on the application:
// style, palette and style sheet, so that every window and dialog follows it.
// Main thread only.
class TSkinController : public QObject
{
    Q_OBJECT
public:
    static constexpr int LookCount = 4;
    static inline const QString UserSkinName = QStringLiteral("UserSkin");

    explicit TSkinController(QObject* parent = nullptr);

    int Kind() const { return m_kind; }
    void SetKind(int kind);
    bool NativeStyle() const { return m_nativeStyle; }
    void SetNativeStyle(bool on) { m_nativeStyle = on; }
    bool UseSkins() const { return m_useSkins; }
    void SetUseSkins(bool on) { m_useSkins = on; }
    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString& name) { m_skinName = name; }

    // Loads `name` from the skin file as the user skin (named UserSkin).
    // False, and nothing changed, when it cannot be loaded.
    bool LoadUserSkin(const QString& fileName, const QString& name);
    // The skin in use when skins are on: the user skin, or the built-in "Blue".
    const TSkin& CurrentSkin() const;

    // What the current state gives the ribbon and the log table.
    TRibbonColors RibbonColors() const;
    TTableLook TableLook() const;
    // The log table's palette: the application's, with the table look's roles.
    QPalette TablePalette() const;
    // Every text role readable (4.5:1) on its background role.
    QPalette Palette() const;
    QString StyleSheet() const;
    // The Qt style of the current state.
    QString StyleName() const;

    // The style Apply() last put on the application (the application reports
    // a style-sheet wrapper of its own while a style sheet is set).
    QString AppliedStyleName() const { return m_appliedStyle; }
    // Puts style, palette and style sheet on the application.
    void Apply();

private:
    // The palette of the current state as designed, before every text is
    // made readable on its background.
    QPalette ChosenPalette() const;

    int m_kind = 3;
    bool m_nativeStyle = false;
    bool m_useSkins = true;
    QString m_skinName = QStringLiteral("Blue");
    TSkin m_blue;
    TSkin m_userSkin;
    bool m_userSkinLoaded = false;
    // What the program started with: the native look and the designed palette.
    QString m_nativeStyleName;
    QPalette m_designedPalette;
    QString m_appliedStyle;
};
