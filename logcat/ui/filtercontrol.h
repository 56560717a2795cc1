#pragma once

#include "logcat/filtercriteria.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// A value as one short line for labels and lists: line breaks and other
// control characters become spaces, and a value longer than maxChars is cut
// with an ellipsis, so that a value of a megabyte never reaches a text layout.
QString FilterValuePreview(const QString& value, int maxChars = 200);

// The filter builder (`cxFilterControl`): a tree editor over its own copy of
// filter criteria. The root group and each group show their join (AND / OR)
// and a menu (add a condition, add a group, remove the row, clear all); each
// condition shows its column, operator and value, each a click away from a
// choice or an edit. The copy changes only through the editor; SetCriteria
// replaces it (edits not taken are lost). Main thread only.
class TFilterControl : public QWidget
{
    Q_OBJECT
public:
    // Indexes from the root group down to a row; empty for the root.
    using TPath = std::vector<int>;

    // Values longer than this are shown cut and cannot be edited here.
    static constexpr int MaxEditableValue = 10000;

    explicit TFilterControl(QWidget* parent = nullptr);

    // Captions of the columns, in field order ("[caption]" in the rows).
    void SetColumnCaptions(const QStringList& captions);
    void SetCriteria(const TFilterCriteria& criteria);
    const TFilterCriteria& Criteria() const { return m_criteria; }

    // The editing commands. A path that names no fitting row does nothing.
    // Conditions and groups are added at the end of the given group.
    void AddCondition(const TPath& group);
    void AddGroup(const TPath& group);
    void RemoveRow(const TPath& path);
    void ClearAll();
    void SetJoin(const TPath& group, FilterJoin join);
    void SetColumn(const TPath& item, LogField column);
    void SetOperator(const TPath& item, FilterOperator op);
    void SetValue(const TPath& item, const QString& value);
    void SetValues(const TPath& item, const QStringList& values);

    // The row's widgets, for keyboard focus and tests: the value editor of a
    // condition (nullptr when its operator takes no value), the menu button
    // of a group.
    QLineEdit* ValueEditor(const TPath& item) const;
    QToolButton* GroupMenuButton(const TPath& group) const;

    // The builder's colours on a palette: its own page in the text background,
    // and its coloured tokens, each readable there and on a hovered token.
    struct TColors
    {
        QColor background, footer, footerText, hover, hoverBorder, border, focus;
        QColor join, column, op, list, glyph, value, caption;
        // The token colours, for checks of their contrast.
        QList<QColor> Tokens() const { return {join, column, op, list, glyph, value, caption}; }
    };
    static TColors Colors(const QPalette& palette);

Q_SIGNALS:
    // The user changed the copy.
    void Changed();
    // Enter was pressed in a value.
    void ApplyRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyStyleSheet();

    struct TRow
    {
        QWidget* focus = nullptr; // first control of the row
        QLineEdit* value = nullptr;
        QToolButton* menu = nullptr;
    };

    TFilterGroup* GroupAt(const TPath& path);
    TFilterItem* ItemAt(const TPath& path);
    QString ColumnCaption(LogField column) const;
    void Rebuild(const TPath& focus = TPath{});
    QWidget* BuildGroup(const TFilterGroup& group, const TPath& path, QWidget* parent);
    QWidget* BuildItem(const TFilterItem& item, const TPath& path, QWidget* parent);
    QToolButton* Token(const QString& text, const char* role, QWidget* parent);
    QMenu* PopupMenu(QToolButton* button);
    void FillGroupMenu(QMenu* menu, const TPath& path);
    void EditList(const TPath& path);
    void Edited();

    TFilterCriteria m_criteria;
    QStringList m_captions;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_content;
    QToolButton* m_addButton = nullptr;
    QLabel* m_footer = nullptr;
    std::map<TPath, TRow> m_rows;
    // Bumped on every rebuild: signals of rows on their way out are ignored.
    quint64 m_generation = 0;
};
