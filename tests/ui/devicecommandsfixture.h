#pragma once

// Shared by the device command and package window tests: a window stand-in
// that records what the commands ask of it, and the answer to the next
// question box.

#include "adb/ui/devicecommandshost.h"
#include "fakeadbfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace DeviceCommandsFixture {

class FakeHost : public IDeviceCommandsHost
{
public:
    QString adbPath = TFakeBridge::AdbPath();
    QString selected = QStringLiteral("emulator-5554");
    // The models the device list knows; notices name a device by both.
    QHash<QString, QString> models{{QStringLiteral("emulator-5554"), QStringLiteral("Pixel_7")}};
    bool excludeSystem = true;
    QWidget parent;
    QList<QStringList> alerts;

    QString AdbPath() const override { return adbPath; }
    QString SelectedDevice() const override { return selected; }
    QString DeviceLabel(const QString& serial) const override
    {
        return models.contains(serial) ? models.value(serial) + " (" + serial + ")" : serial;
    }
    bool ExcludeSystemPackage() const override { return excludeSystem; }
    void SetExcludeSystemPackage(bool on) override { excludeSystem = on; }
    void ShowAlert(const QString& caption, const QString& text) override { alerts.append({caption, text}); }
    QWidget* DialogParent() override { return &parent; }
};

// What the next question box said, once it has been answered. The answer is
// no longer given once this is gone.
struct TQuestion
{
    bool asked = false;
    QString title;
    QString text;
    QPointer<QTimer> poll;

    ~TQuestion() { delete poll.data(); }
};

// Answers the next modal question box with `button` as soon as it shows.
inline std::shared_ptr<TQuestion> AnswerNextQuestion(QMessageBox::StandardButton button)
{
    auto question = std::make_shared<TQuestion>();
    question->poll = new QTimer;
    question->poll->setInterval(20);
    const std::weak_ptr<TQuestion> weak = question;
    QObject::connect(question->poll, &QTimer::timeout, question->poll, [weak, button] {
        const std::shared_ptr<TQuestion> q = weak.lock();
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!q || q->asked || !box || !box->isVisible())
            return;
        q->asked = true;
        q->title = box->windowTitle();
        q->text = box->text();
        q->poll->stop();
        box->button(button)->click();
    });
    question->poll->start();
    return question;
}

} // namespace DeviceCommandsFixture
