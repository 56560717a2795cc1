#pragma once

#include "adb/devicelisting.h"

#include <QScrollArea>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QRadioButton;
class QVBoxLayout;

// The device chooser on the ribbon: one column of radio buttons, one per
// listed device (value = serial), captioned "Pixel_7 · emulator-5554". A
// device that is not ready (offline, unauthorized, ...) is shown greyed with
// its state and cannot be chosen. Its edit value is the selected serial; it
// is a value of its own, so replacing the items keeps it even when no item
// matches any more. The device of the running capture carries a red mark.
// Its width stays the same whatever is listed (long captions are elided, the
// whole one is the item's tip); "디바이스 없음" shows while nothing is listed.
// About three items show, more scroll vertically. Main thread only.
class TDeviceRadioGroup : public QScrollArea
{
    Q_OBJECT
public:
    explicit TDeviceRadioGroup(QWidget* parent = nullptr);

    // Replaces every item. The edit value stays; the item that matches it is checked.
    void SetEntries(const TDeviceEntries& entries);
    // Ready devices without a model (tests).
    void SetItems(const QStringList& serials);
    // The serials listed, in order.
    QStringList Items() const;
    const TDeviceEntries& Entries() const { return m_entries; }
    int Count() const;
    // The caption the item of `serial` shows ("" when not listed).
    QString Caption(const QString& serial) const;
    // Whether the item of `serial` can be chosen.
    bool IsItemEnabled(const QString& serial) const;

    // "" until a value is set.
    QString EditValue() const { return m_editValue; }
    // Checks the first item with this value (none when no item matches).
    void SetEditValue(const QString& value);

    // Marks the item of the capture's device ("" for none).
    void SetCapturingSerial(const QString& serial);
    QString CapturingSerial() const { return m_capturingSerial; }
    // The text shown while nothing is listed.
    QString EmptyText() const;
    bool IsEmptyTextShown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How the item of a device reads: "Pixel_7 · emulator-5554", the serial
    // alone without a model, and the state after it when not ready.
    static QString ItemCaption(const TDeviceEntry& entry);

Q_SIGNALS:
    // The edit value changed, by a click or by SetEditValue.
    void EditValueChanged(const QString& value);
    // The user chose a device (a click), not a listing.
    void DeviceClicked(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CheckMatching();
    void ButtonToggled(QAbstractButton* button, bool checked);
    void UpdateCaptions();
    int RowHeight() const;
    int ContentWidth() const;

    QWidget* m_inner;
    QVBoxLayout* m_layout;
    QButtonGroup* m_group;
    QLabel* m_empty;
    QList<QRadioButton*> m_buttons;
    TDeviceEntries m_entries;
    QString m_editValue;
    QString m_capturingSerial;
    bool m_updating = false;
};
