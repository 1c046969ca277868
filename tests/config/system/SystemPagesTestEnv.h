#pragma once

// What the system pages' tests share: the frame opened on a device the way the client does it,
// and answering the modal dialogs a page runs.

#include "ConfigTestEnv.h"
#include "KVActionHooks.h"
#include "Model_ServiceLocator.h"
#include "PageQuestion.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"
#include "RemoteSetWidget.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace SystemPagesTestEnv {

struct Question
{
    int titleId;
    QString message;
};

// Runs `act` on the next modal dialog as soon as it is up (inside its exec()).
inline void onNextModal(const std::function<void(QWidget *)> &act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// The client's registrations, questions answered by `answer` (0 Yes) and recorded.
class Frame
{
public:
    void setUp()
    {
        m_pages.reset(new RemoteConfigPages);
        Model_ServiceLocator::setRemoteConfigPages(m_pages.get());
        RemoteConfigSetup::registerPages(m_pages.get());
        RemoteConfigSetup::installOpener(m_pages.get());
        QObject::connect(m_pages.get(), &RemoteConfigPages::toastShown,
                         [this](const QString &text) { toasts << text; });
        PageQuestion::setHandler([this](int titleId, const QString &message) {
            questions.append({titleId, message});
            return answer;
        });
    }
    void tearDown()
    {
        dialog.reset();
        PageQuestion::setHandler(nullptr);
        KVActionHooks::reset();
        Model_ServiceLocator::setRemoteConfigPages(nullptr);
        m_pages.reset();
    }
    void clear()
    {
        questions.clear();
        toasts.clear();
        answer = 0;
    }

    // Opens the dialog on the device and shows the page of that index; null when not listed.
    template <typename Page>
    Page *open(KVDevice *device, int index)
    {
        dialog.reset(new RemoteConfigDialogBase(device));
        dialog->show();
        RemoteSetWidget *frame = dialog->frame();
        if (!frame->isButtonListed(index))
            return nullptr;
        frame->pageButton(index)->click();
        return qobject_cast<Page *>(frame->page(index));
    }
    RemoteSetWidget *frame() const { return dialog ? dialog->frame() : nullptr; }

    std::unique_ptr<RemoteConfigDialogBase> dialog;
    QList<Question> questions;
    QStringList toasts;
    int answer = 0;

private:
    std::unique_ptr<RemoteConfigPages> m_pages;
};

} // namespace SystemPagesTestEnv
