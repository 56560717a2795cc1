/*
 * Checks TLocalizer's built-in table of text ids and its switching of Qt's own translations. The
 * first slot checks the table's size, that its ids are distinct, a sample of exact texts, and the
 * empty results for unknown ids. The second slot activates the Korean locale and checks that Qt's
 * standard texts change and change back.
 */
#include "shell/localizer.h"

#include "shelltestmain.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>
#include <string>
#include <vector>

class TestLocalizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localizerTable();
    void localizerActivatesQtTranslation();
};

void TestLocalizer::localizerTable()
{
    const auto entries = TLocalizer::Entries();
    // A table of 35 entries that yields 35 distinct ids contains no duplicate id, and every id
    // must map to non-empty text.
    QCOMPARE(entries.size(), std::size_t(35));
    QSet<QString> ids;
    for (const TLocalizerEntry& entry : entries) {
        ids.insert(QString::fromLatin1(entry.Id));
        QVERIFY2(!TLocalizer::Text(entry.Id).isEmpty(), entry.Id);
    }
    QCOMPARE(ids.size(), 35);

    const QList<QPair<const char*, QString>> exact = {
        {"cxSFilterAddCondition", QStringLiteral("조건 추가(&C)")},
        {"cxSFilterControlDialogActionSaveHint",
         QStringLiteral("다른 이름으로 저장|새 이름으로 활성화된 필터를 저장")},
        {"cxSFilterDialogRows", QStringLiteral("어디 행에 표시:")},
        {"cxSFilterRootGroupCaption", QStringLiteral("<루트>")},
        {"scxGridDeletingSelectedConfirmationText",
         QStringLiteral("선택된 모든 레코드를 삭제 하시겠습니까?")},
        {"scxGridFilterCustomizeButtonCaption", QStringLiteral("필터 사용자정의...")},
        {"scxGridLockedStateImageText", QStringLiteral("잠시만 기다려 주세요...")},
        {"scxGridNoDataInfoText", QStringLiteral("<표시할 데이터가 없습니다>")},
    };
    // Exact texts are compared for a sample of ids, including their & mnemonics and | separators.
    for (const auto& [id, text] : exact)
        QCOMPARE(TLocalizer::Text(id), text);
    // An unknown id and a null id both give empty text.
    QVERIFY(TLocalizer::Text("cxSNoSuchText").isEmpty());
    QVERIFY(TLocalizer::Text(nullptr).isEmpty());
}

void TestLocalizer::localizerActivatesQtTranslation()
{
    // The slot is skipped unless qtbase_ko.qm exists in at least one folder that
    // TranslationFolders lists.
    bool available = false;
    for (const QString& folder : TLocalizer::TranslationFolders())
        available = available || QFileInfo::exists(QDir(folder).filePath(QStringLiteral("qtbase_ko.qm")));
    if (!available)
        QSKIP("qtbase_ko.qm is not installed");

    // Captures the untranslated text so the checks below can tell when the translation is removed.
    const QString before = QCoreApplication::translate("QPlatformTheme", "&Yes");
    {
        TLocalizer localizer;
        // Activate returns true once the translation is installed; it also makes Korean the
        // default QLocale, and QMessageBox button texts come through the same translation.
        QVERIFY(localizer.Activate(TLocalizer::KoreanLocale));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("예(&Y)"));
        QCOMPARE(QLocale().language(), QLocale::Korean);
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("아니요(&N)"));

        // Another locale takes the Korean texts away again.
        QVERIFY(!localizer.Activate(1033));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), before);
        QVERIFY(localizer.Activate(TLocalizer::KoreanLocale));
    }
    // Freeing the localizer removes its translation.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), before);
}

TESSAVIEW_SHELL_TEST_MAIN(TestLocalizer)

#include "tst_localizer.moc"
