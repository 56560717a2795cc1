#pragma once

#include <QColor>
#include <QHash>
#include <QPalette>
#include <QString>

// Colours the ribbon paints with. A face colour left invalid keeps the
// ribbon's own warm highlight for that face.
struct TRibbonColors
{
    QColor text{0x1F, 0x3A, 0x5F};
    QColor disabledText{0x8C, 0x97, 0xA6};
    QColor groupCaption{0x3E, 0x5F, 0x8A};
    QColor border{0x9D, 0xB5, 0xD7};
    QColor accentTop{0x3D, 0x79, 0xCC};
    QColor accentBottom{0x25, 0x57, 0xA7};
    QColor stripTop{0xE6, 0xEE, 0xF8};
    QColor stripBottom{0xD7, 0xE3, 0xF3};
    QColor pageTop{0xFF, 0xFF, 0xFF};
    QColor pageBottom{0xDF, 0xE8, 0xF5};
    QColor separator{0xB3, 0xC6, 0xE0};
    QColor hot;     // a button under the mouse
    QColor pressed; // pressed, or its menu open
    QColor checked; // a toggle that is on
};

// The log table's look: its palette roles and the text colour of each level.
struct TTableLook
{
    QColor base;
    QColor text;
    QColor alternateBase;
    QColor highlight;
    QColor highlightedText;
    QHash<QChar, QColor> levels; // level letter -> text colour
};

// One named look: the application palette (roles it leaves out keep the
// program's designed palette), a style sheet for every window, the ribbon's
// colours and the log table's look.
struct TSkin
{
    QString name;
    // The Qt style it is drawn with; "native" is the style the program
    // started with (the designed look keeps it).
    QString style = QStringLiteral("Fusion");
    QHash<QPalette::ColorRole, QColor> palette;
    QHash<QPalette::ColorRole, QColor> disabledPalette;
    QString styleSheet;
    TRibbonColors ribbon;
    TTableLook table;
};

// The look the program was designed with: skin "Blue", built in so that it
// stays available without the skin file.
TSkin BuiltInBlueSkin();
