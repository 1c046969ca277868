#include "Model_MsgHelper.h"

#include "LanguageTable.h"
#include "Widget_Popup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace {
constexpr int TextWithheld = 4844;
}

Model_MsgHelper::Model_MsgHelper(QObject *parent) : QObject(parent)
{
}

Widget_Popup *Model_MsgHelper::showText(const QString &text)
{
    return showMessage(text, Widget_Popup::Text);
}

Widget_Popup *Model_MsgHelper::showMessage(const QString &text, int kind)
{
    if (text.isEmpty())
        return nullptr;
    if (QThread::currentThread() != thread()) {
        // Widgets live on the GUI thread only; a toast asked for elsewhere is shown from there.
        QMetaObject::invokeMethod(this, [this, text, kind] { showMessage(text, kind); },
                                  Qt::QueuedConnection);
        return nullptr;
    }
    m_open.removeIf([](const QPointer<Widget_Popup> &p) { return !p || !p->isVisible(); });
    if (m_open.size() >= MaxOpen) {
        ++m_withheld;
        return nullptr;
    }
    auto *popup = new Widget_Popup;
    if (!popup->setMessage(text, kind)) {
        delete popup;
        return nullptr;
    }
    // Queued: the closed toast is out of the list by then.
    connect(popup, &QObject::destroyed, this, &Model_MsgHelper::showWithheld,
            Qt::QueuedConnection);
    connect(popup, &Widget_Popup::openVideoFileRequest, this,
            [this](const QString &path) { emit openVideoFileRequest(path, 0, 0); });
    // Only the size of the available area counts, as on a single-screen desktop.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    // The lowest place that no open toast holds.
    const auto taken = [&](int level) {
        const QPoint place = Widget_Popup::placement(area, level);
        return std::any_of(m_open.cbegin(), m_open.cend(),
                           [&](const QPointer<Widget_Popup> &p) { return p->pos() == place; });
    };
    int level = 0;
    while (level < m_open.size() && taken(level))
        ++level;
    popup->move(Widget_Popup::placement(area, level));
    m_open.append(popup);
    popup->show();
    return popup;
}

void Model_MsgHelper::showWithheld()
{
    if (m_withheld == 0)
        return;
    const int withheld = m_withheld;
    m_withheld = 0;
    const QString text = getText(TextWithheld);
    // Without a language file the count still reaches the operator.
    showText(text.isEmpty() ? QStringLiteral("+%1").arg(withheld) : text.arg(withheld));
}

void Model_MsgHelper::setMainWindow(QWidget *window)
{
    m_pMainWindow = window;
}
