#pragma once

#include <QString>

// What the theme menu needs of its window. Main thread only.
class IThemeHost
{
public:
    virtual ~IThemeHost() = default;
    // The settings' ThemeType and ThemeName.
    virtual QString ThemeType() const = 0;
    virtual QString ThemeName() const = 0;
    virtual void SetTheme(const QString& type, const QString& name) = 0;
    // True while the window is being set up; its first show spreads the look.
    virtual bool FormCreating() const = 0;
    // Spreads the current look to the window's parts.
    virtual void ThemeChanged() = 0;
    // The ribbon's colour scheme follows the chosen skin ("Blue" for the looks).
    virtual void SetRibbonColorScheme(const QString& scheme) = 0;
};
