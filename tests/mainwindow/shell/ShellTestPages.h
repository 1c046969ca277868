#pragma once

// Pages for the shell tests: plain pages, pages that play media, and a live page whose cells
// stop their streams through the device adapter (so the simulated fleet journals each stop).

#include "KVLiveCell.h"
#include "KVLivePage.h"
#include "KVShellPage.h"
#include "QKVAdapter.h"
#include "Widget_ConfirmBox.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>


// Every stop and destruction of the test pages, in order.
inline QStringList &pageEvents()
{
    // One list for the whole program, since the function is inline. Nothing here clears it, so
    // entries last from one test to the next.
    static QStringList events;
    return events;
}

class TestPage : public QWidget, public KVShellPage
{
public:
    // The owner is also the Qt parent at first; setOwnerWindow() later changes only m_owner, not
    // the parent.
    explicit TestPage(QWidget *owner, bool playing = false)
        : QWidget(owner), m_owner(owner), m_playing(playing)
    {
    }
    ~TestPage() override { pageEvents().append(QStringLiteral("deleted ") + objectName()); }

    QWidget *ownerWindow() const override { return m_owner; }
    void setOwnerWindow(QWidget *window) override { m_owner = window; }
    bool isMediaRunning() const override { return m_playing; }
    // Logs on every call, even when nothing plays, so a double stop shows up as two entries.
    void stopMedia() override
    {
        pageEvents().append(QStringLiteral("stopped ") + objectName());
        m_playing = false;
    }
    void setPlaying(bool on) { m_playing = on; }

private:
    // Turns null by itself once the window is destroyed.
    QPointer<QWidget> m_owner;
    bool m_playing = false;
};

class TestCell : public KVLiveCell
{
public:
    KVGroupChannel *channel() const override { return m_channel; }
    int streamType() const override { return 0; }
    void stop() override
    {
        // A second stop is silent, so a cell reaches the adapter once per run.
        if (!m_running)
            return;
        QKVAdapterStopPreview(nullptr, this);
        m_running = false;
        m_channel = nullptr;
    }
    void setAlarmOsd(int, bool, int, int) override {}

    KVGroupChannel *m_channel = nullptr;
    bool m_running = false;
};

class TestLivePage : public TestPage, public KVLivePage
{
public:
    explicit TestLivePage(QWidget *owner, int cells = 4) : TestPage(owner), m_cells(cells) {}

    // Starts cells from the first on; a count of 6 on a page of 4 starts 4.
    void openVideo(int count, KVGroupChannel *channel = nullptr)
    {
        for (int i = 0; i < count && i < m_cells.size(); ++i) {
            m_cells[i].m_running = true;
            m_cells[i].m_channel = channel;
        }
    }
    int runningCells() const
    {
        int n = 0;
        for (const TestCell &cell : m_cells)
            n += cell.m_running ? 1 : 0;
        return n;
    }

    bool isMediaRunning() const override { return runningCells() > 0; }
    void stopMedia() override
    {
        pageEvents().append(QStringLiteral("stopped ") + objectName());
        for (TestCell &cell : m_cells)
            cell.stop();
    }
    QList<KVLiveCell *> liveCells() const override
    {
        QList<KVLiveCell *> list;
        for (const TestCell &cell : m_cells)
            list.append(const_cast<TestCell *>(&cell));
        return list;
    }
    void hideControlBar() override {}
    void updatePageInfo() override {}
    void syncGroupTree() override {}
    void updateSoundButton() override {}

private:
    // Never resized after construction, which keeps the pointers from liveCells() valid as long as
    // the page.
    QList<TestCell> m_cells;
};

// Answers every modal question (a confirm box) as it shows, and keeps the questions' texts.
class QuestionAnswerer : public QObject
{
public:
    explicit QuestionAnswerer(bool yes) : m_yes(yes)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() { poll(); });
        m_timer.start();
    }
    QStringList asked;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A modal window without a confirm box inside is left open, and polling goes on.
        auto *box = modal ? modal->findChild<Widget_ConfirmBox *>() : nullptr;
        if (!box)
            return;
        // Read the text before the click, which may close the box.
        asked.append(box->messageLabel()->text());
        (m_yes ? box->yesButton() : box->cancelButton())->click();
    }

    bool m_yes;
    QTimer m_timer;
};
