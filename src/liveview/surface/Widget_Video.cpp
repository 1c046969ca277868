#include "Widget_Video.h"

#include "KVConfig.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

Widget_Video::Widget_Video(QWidget *parent)
    : QWidget(parent)
{
    const KVConfig *config = KVConfig::instance();
    m_logo = config->isDunmar() || config->isRuvex() ? 1 : 0;
}

void Widget_Video::setHandles(void *connection, quint32 player)
{
    m_connection = connection;
    m_player = player;
}

void Widget_Video::setPlaying(bool playing)
{
    m_playing = playing ? 1 : 0;
    if (!playing)
        update();
}

// A running stream paints the widget itself, ahead of this handler; what reaches it while
// playing is the time before the first picture. Asking the adapter to repaint from here would
// only queue another paint of this widget, so the surface stays black until the picture comes.
void Widget_Video::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    event->accept();
    if (m_playing || !m_logo)
        return;
    const QPixmap logo(QStringLiteral(":/icons/res/gray1/Dunmar.png"));
    if (!logo.isNull())
        p.drawPixmap(rect(), logo);
}
