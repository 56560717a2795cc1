/*
 * Holds a fixed table of Korean texts looked up by identifier, and switches the application to
 * Korean. Activate sets the default QLocale and installs Qt's qtbase_ko translation from the first
 * folder that has it. Deactivate, which the destructor also runs, undoes both. Each Activate
 * begins with Deactivate, so this object has at most one translator installed at a time.
 */
#include "shell/localizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// Text returns the first entry whose Id matches, so any later entry with the same Id would never
// be found. An & before a letter in a caption marks its keyboard mnemonic.
constexpr TLocalizerEntry entries[] = {
    {"cxSFilterAddCondition", "조건 추가(&C)"},
    {"cxSFilterAddGroup", "그룹 추가(&G)"},
    {"cxSFilterClearAll", "모두 지우기(&A)"},
    {"cxSFilterControlDialogActionApplyCaption", "적용(&A)"},
    {"cxSFilterControlDialogActionCancelCaption", "취소"},
    {"cxSFilterControlDialogActionOkCaption", "확인"},
    {"cxSFilterControlDialogActionOpenCaption", "열기(&O)..."},
    {"cxSFilterControlDialogActionOpenHint", "열기|기존 필터를 엽니다"},
    {"cxSFilterControlDialogActionSaveCaption", "저장(&S)..."},
    {"cxSFilterControlDialogActionSaveHint", "다른 이름으로 저장|새 이름으로 활성화된 필터를 저장"},
    {"cxSFilterControlDialogCaption", "필터빌더"},
    {"cxSFilterControlDialogOpenDialogCaption", "기존 필터를 엽니다"},
    {"cxSFilterControlDialogSaveDialogCaption", "파일에 활성화된 필터를 저장"},
    {"cxSFilterControlNullString", "<없음>"},
    {"cxSFilterDialogCaption", "사용자 정의 필터"},
    {"cxSFilterDialogInvalidValue", "잘못된 값"},
    {"cxSFilterDialogRows", "어디 행에 표시:"},
    {"cxSFilterDialogUse", "사용"},
    {"cxSFilterErrorBuilding", "소스에서 필터를 지울 수 없습니다"},
    {"cxSFilterFooterAddCondition", "새 조건을 추가하려면 버튼을 누르세요"},
    {"cxSFilterGroupCaption", "다음과 같은 조건에 적용"},
    {"cxSFilterRemoveRow", "로우 제거(&R)"},
    {"cxSFilterRootButtonCaption", "필터"},
    {"cxSFilterRootGroupCaption", "<루트>"},
    {"scxGridCustomizationFormCaption", "사용자 정의"},
    {"scxGridDeletingConfirmationCaption", "확인"},
    {"scxGridDeletingFocusedConfirmationText", "레코드를 삭제 하시겠습니까?"},
    {"scxGridDeletingSelectedConfirmationText", "선택된 모든 레코드를 삭제 하시겠습니까?"},
    {"scxGridFilterApplyButtonCaption", "필터 적용"},
    {"scxGridFilterCustomizeButtonCaption", "필터 사용자정의..."},
    {"scxGridFilterIsEmpty", "<필터가 없습니다>"},
    {"scxGridLayoutViewCustomizeFormApply", "적용"},
    {"scxGridLayoutViewCustomizeFormCancel", "취소"},
    {"scxGridLockedStateImageText", "잠시만 기다려 주세요..."},
    {"scxGridNoDataInfoText", "<표시할 데이터가 없습니다>"},
};

} // namespace

TLocalizer::TLocalizer(QObject* parent) : QObject(parent) {}

TLocalizer::~TLocalizer()
{
    Deactivate();
}

QString TLocalizer::Text(const char* id)
{
    // A null id and an unknown id both give an empty string; the lookup is a linear strcmp scan
    // over the table.
    if (id == nullptr)
        return {};
    for (const TLocalizerEntry& entry : entries) {
        if (std::strcmp(entry.Id, id) == 0)
            return QString::fromUtf8(entry.Text);
    }
    return {};
}

std::span<const TLocalizerEntry> TLocalizer::Entries()
{
    return entries;
}

QStringList TLocalizer::TranslationFolders()
{
    QStringList folders;
    // Search order: Qt's installed translations path, then a path fixed at build time when
    // TESSAVIEW_QT_TRANSLATIONS is defined, then the translations folder beside the executable.
    // Activate uses the first folder that loads.
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#ifdef TESSAVIEW_QT_TRANSLATIONS
    folders << QStringLiteral(TESSAVIEW_QT_TRANSLATIONS);
#endif
    // A Windows deployment ships Qt's translations beside the program.
    if (QCoreApplication::instance() != nullptr)
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    // removeDuplicates keeps the first occurrence, so the order holds. Removing empty strings
    // means no load is tried against an empty folder path.
    folders.removeDuplicates();
    folders.removeAll(QString());
    return folders;
}

bool TLocalizer::Activate(int locale)
{
    Deactivate();
    // A locale other than KoreanLocale is recorded but changes nothing and returns false.
    m_locale = locale;
    if (locale != KoreanLocale)
        return false;

    // The default locale is set even when no translation file is found. Because m_locale is
    // already Korean, Deactivate will still restore the system locale, but a false return leaves
    // Korean locale formatting in force until then.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    // Parented to this object, so the translator is freed with the localizer too. load looks for
    // qtbase_ko with the .qm suffix in each folder.
    auto* translator = new QTranslator(this);
    for (const QString& folder : TranslationFolders()) {
        if (translator->load(QStringLiteral("qtbase_ko"), folder)) {
            QCoreApplication::installTranslator(translator);
            m_qtTranslator = translator;
            return true;
        }
    }
    // No folder had the file, so nothing is installed and the unused translator is freed.
    delete translator;
    return false;
}

void TLocalizer::Deactivate()
{
    if (m_qtTranslator != nullptr) {
        // Removed from the application before it is deleted.
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    if (m_locale == KoreanLocale)
        QLocale::setDefault(QLocale::system());
    // m_locale 0 means nothing is active, so a second Deactivate does nothing.
    m_locale = 0;
}
