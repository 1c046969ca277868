#include "VideoScreen.h"

#include "KVConfig.h"

#include <QPainter>
#include <QPixmap>

VideoScreen::VideoScreen(QWidget *parent)
    : QWidget(parent)
{
    const KVConfig *config = KVConfig::instance();
    m_logo = config->isDunmar() || config->isRuvex();
    setMouseTracking(false);
}

void VideoScreen::setHandles(void *connection, void *preview)
{
    m_connection = connection;
    m_preview = preview;
}

void VideoScreen::setPlaying(bool playing)
{
    m_playing = playing;
}

// A running stream paints the widget itself, ahead of this handler; what reaches it while
// playing is the time before the first picture. Asking the adapter to repaint from here would
// only queue another paint of this widget, so the screen stays black until the picture comes.
void VideoScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_playing || !m_logo)
        return;
    const QPixmap logo(QStringLiteral(":/icons/res/gray1/Dunmar.png"));
    if (!logo.isNull())
        p.drawPixmap(rect(), logo);
}
