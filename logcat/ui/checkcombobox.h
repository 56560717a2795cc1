#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <optional>

// A drop-down list of check boxes. Each item has a short name, shown in the
// box for every ticked item (joined by ','), and a description shown in the
// list. Its edit value is a value of its own, as decimal text: bit i set means
// item i is ticked. A value that is not an integer ticks nothing; bits without
// an item are ignored. Clicking an item or pressing Space ticks or unticks it
// and keeps the list open; Enter, Esc or a click outside close it. Drawn
// flat, with a narrow arrow, so that a few short names fit a narrow box on the
// ribbon. Main thread only.
class TCheckComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TCheckComboBox(QWidget* parent = nullptr);

    void AddCheckItem(const QString& shortName, const QString& description);
    void ClearItems();

    QString EditValue() const { return m_editValue; }
    // Stores the value as given and ticks the items it names.
    void SetEditValue(const QString& value);
    // The value's bits, or nothing when it is not an integer.
    static std::optional<qint64> ValueBits(const QString& value);

    bool IsChecked(int index) const;
    // Ticks or unticks one item; the edit value becomes the bits of the ticked items.
    void SetChecked(int index, bool checked);
    // Short names of the ticked items, joined by ','; "" when none is ticked.
    QString DisplayText() const;
    bool IsPopupOpen() const { return m_popupOpen; }

    void showPopup() override;

Q_SIGNALS:
    // The list closed, however that happened.
    void CloseUp();
    void EditValueChanged(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncMarks();
    void Toggle(int row);

    QString m_editValue;
    QStringList m_shortNames;
    bool m_popupOpen = false;
    bool m_pressInList = false;
    bool m_filtersInstalled = false;
};
