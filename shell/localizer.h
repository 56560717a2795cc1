#pragma once

#include <QObject>
#include <QString>

#include <span>

class QTranslator;

struct TLocalizerEntry
{
    const char* Id;
    const char* Text; // UTF-8
};

// Korean texts of the toolkit: our own table for the filter builder and the
// grid, and Qt's translations for its own dialogs and buttons. Main thread only.
class TLocalizer : public QObject
{
    Q_OBJECT
public:
    static constexpr int KoreanLocale = 1042;

    explicit TLocalizer(QObject* parent = nullptr);
    ~TLocalizer() override;

    // The Korean text of a toolkit text identifier; empty for an unknown one.
    static QString Text(const char* id);
    static std::span<const TLocalizerEntry> Entries();

    // Switches to the given Windows locale id. 1042 (Korean) installs Qt's
    // Korean translation and makes Korean the default QLocale; any other id
    // removes what an earlier call installed. Returns whether Qt's translation
    // was found and installed.
    bool Activate(int locale);
    int Locale() const { return m_locale; }

    // Where Qt's own translations are looked for, in order.
    static QStringList TranslationFolders();

private:
    void Deactivate();

    QTranslator* m_qtTranslator = nullptr;
    int m_locale = 0;
};
