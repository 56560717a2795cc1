#pragma once

#include <QScrollArea>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// The device chooser on the ribbon: one column of radio buttons, one per
// device serial (caption = value = serial). Its edit value is the selected
// serial; it is a value of its own, so replacing the items keeps it even when
// no item matches any more. Sized for a ribbon row: about three items show,
// more scroll vertically. Main thread only.
class TDeviceRadioGroup : public QScrollArea
{
    Q_OBJECT
public:
    explicit TDeviceRadioGroup(QWidget* parent = nullptr);

    // Replaces every item. The edit value stays; the item that matches it is checked.
    void SetItems(const QStringList& serials);
    QStringList Items() const;
    int Count() const;

    // "" until a value is set.
    QString EditValue() const { return m_editValue; }
    // Checks the first item with this value (none when no item matches).
    void SetEditValue(const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The edit value changed, by a click or by SetEditValue.
    void EditValueChanged(const QString& value);
    // The user chose a device (a click), not a listing.
    void DeviceClicked(const QString& value);

private:
    void CheckMatching();
    void ButtonToggled(QAbstractButton* button, bool checked);
    int RowHeight() const;

    QWidget* m_inner;
    QVBoxLayout* m_layout;
    QButtonGroup* m_group;
    QList<QRadioButton*> m_buttons;
    QString m_editValue;
    bool m_updating = false;
};
