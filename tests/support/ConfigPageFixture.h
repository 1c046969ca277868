#pragma once

// The configuration pages over the simulated fleet, registered and opened the way the running
// client does it: the fixture keeps the registry, the logged-in devices, the open dialog, the
// questions the pages asked and the toasts they showed.

#include "ConfigTestEnv.h"
#include "KVActionHooks.h"
#include "Model_ServiceLocator.h"
#include "PageQuestion.h"
#include "ParamDlg.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"
#include "RemoteSetWidget.h"
#include "WeekScheduleBoard.h"
#include "WeekScheduleFrame.h"
#include "WidgetMouse.h"

#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace ConfigPageFixture {

// Every device of the built-in default fleet, its scripts left out.
inline QList<KVSimDevice> defaultFleetProfiles()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    qputenv("VEXA_FLEET_QUIET", "1");
    fleet->loadDefaultFleet();
    QList<KVSimDevice> list;
    for (const QString &name : fleet->deviceNames())
        list << fleet->device(name);
    return list;
}

struct Question
{
    int titleId;
    QString message;
};

class Fixture
{
public:
    // Adds the profiles to a fresh fleet and logs every one in.
    bool start(const QList<KVSimDevice> &profiles)
    {
        if (!ConfigTestEnv::freshDatabase())
            return false;
        ConfigTestEnv::setEdition(QStringLiteral("tarvelon"));
        pages.reset(new RemoteConfigPages);
        Model_ServiceLocator::setRemoteConfigPages(pages.get());
        RemoteConfigSetup::registerPages(pages.get());
        RemoteConfigSetup::installOpener(pages.get());
        QObject::connect(pages.get(), &RemoteConfigPages::toastShown,
                         [this](const QString &text) { toasts << text; });
        PageQuestion::setHandler([this](int titleId, const QString &message) {
            questions.append({titleId, message});
            return answer;
        });
        KVSimFleet *fleet = KVSimFleet::instance();
        QKVAdapterRelease();
        fleet->clearDevices();
        for (const KVSimDevice &p : profiles)
            fleet->addDevice(p);
        fleet->resetControls();
        fleet->setLoginDelay(1);
        fleet->setReplyDelay(1);
        QKVAdapterInit();
        for (const KVSimDevice &p : profiles) {
            KVDevice *device = ConfigTestEnv::loginDevice(fleet->device(p.name));
            if (!device) {
                qWarning("%s did not log in", qPrintable(p.name));
                return false;
            }
            devices.insert(p.name, device);
        }
        return true;
    }

    void stop()
    {
        dialog.reset();
        PageQuestion::setHandler(nullptr);
        KVActionHooks::reset();
        QKVAdapterRelease();
        qDeleteAll(devices);
        devices.clear();
        Model_ServiceLocator::setRemoteConfigPages(nullptr);
        pages.reset();
        SqlConnection::closeThreadConnection();
    }

    void reset()
    {
        dialog.reset();
        KVSimFleet::instance()->clearFaults();
        KVSimFleet::instance()->clearTestScripts();
        KVSimFleet::instance()->clearJournal();
        questions.clear();
        toasts.clear();
        answer = 0;
    }

    RemoteSetWidget *open(const QString &device)
    {
        dialog.reset(new RemoteConfigDialogBase(devices.value(device)));
        dialog->show();
        return dialog->frame();
    }

    // Opens the device's dialog and the page of that index.
    template <class Page>
    Page *openPage(const QString &device, int index)
    {
        RemoteSetWidget *frame = open(device);
        if (!frame->pageButton(index))
            return nullptr;
        frame->pageButton(index)->click();
        return qobject_cast<Page *>(frame->page(index));
    }

    // Opens the device's dialog and the page, or null when the dialog does not list it.
    template <class Page>
    Page *openListedPage(const QString &device, int index = Page::CatalogueIndex)
    {
        RemoteSetWidget *frame = open(device);
        if (!frame->isButtonListed(index))
            return nullptr;
        frame->pageButton(index)->click();
        return qobject_cast<Page *>(frame->page(index));
    }

    QStringList questionTexts() const
    {
        QStringList texts;
        for (const Question &q : questions)
            texts << q.message;
        return texts;
    }

    RemoteSetWidget *frame() const { return dialog ? dialog->frame() : nullptr; }

    std::unique_ptr<RemoteConfigPages> pages;
    QMap<QString, KVDevice *> devices;
    std::unique_ptr<RemoteConfigDialogBase> dialog;
    QList<Question> questions;
    // What every question is answered.
    int answer = 0;
    QStringList toasts;
};

// The page's name as the status line gives it: its info label, or its entry in the list where
// it has none.
inline QString pageTitle(RemoteSetWidget *frame, int index)
{
    ParamDlg *page = frame->page(index);
    const QString title = page ? page->title() : QString();
    return title.isEmpty() ? frame->pageButton(index)->text() : title;
}

// The page at `index` opened from its button, when it shows with its own Save and needs no
// first query before it can be edited; null otherwise (not listed, or nothing to save there).
// The sweeps that save every page walk the same pages.
inline ParamDlg *openSavablePage(RemoteSetWidget *frame, int index)
{
    if (!frame->isButtonListed(index))
        return nullptr;
    frame->pageButton(index)->click();
    ParamDlg *page = frame->page(index);
    if (!page || frame->shownIndex() != index || !frame->saveContainer()->isVisibleTo(frame)
        || frame->needsFirstQuery(index))
        return nullptr;
    return page;
}

inline quint32 u32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

inline quint8 u8(const QByteArray &bytes, int offset)
{
    return quint8(bytes.at(offset));
}

inline qint16 i16(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<qint16>(bytes.constData() + offset);
}

// Drags over the half hours [first, last] of a day row, through the board's own events.
inline void paintHalfHours(WeekScheduleFrame *frame, int row, int first, int last)
{
    using WidgetMouse::mouse;
    WeekScheduleBoard *board = frame->board();
    const int y = int((row + 0.5f) * board->rowHeight());
    mouse(board, QEvent::MouseButtonPress, QPoint(int((first + 0.5f) * board->cellWidth()), y));
    mouse(board, QEvent::MouseMove, QPoint(int((last + 0.5f) * board->cellWidth()), y));
    mouse(board, QEvent::MouseButtonRelease, QPoint(int((last + 0.5f) * board->cellWidth()), y));
}

} // namespace ConfigPageFixture
