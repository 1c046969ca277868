#include "KvSplashScreen.h"

#include "KVConfig.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

KvSplashScreen::KvSplashScreen(QWidget *parent)
    : QSplashScreen(QPixmap(), Qt::WindowFlags())
{
    // The toolkit's splash screen takes no parent widget; keep the window flags when given one.
    if (parent)
        setParent(parent, windowFlags());
    connect(this, &QSplashScreen::messageChanged, this, &KvSplashScreen::messageChangedResponse);
}

QPoint KvSplashScreen::messagePosition(const QSize &splashSize, bool lightEdition)
{
    const int x = splashSize.width() / 2 - 80;
    const int y = lightEdition ? splashSize.height() - 10 : splashSize.height() / 2 + 75;
    return QPoint(x, y);
}

QColor KvSplashScreen::messageColor(bool lightEdition)
{
    return lightEdition ? QColor(255, 255, 255, 255) : QColor(125, 0, 0, 255);
}

void KvSplashScreen::messageChangedResponse(const QString &message)
{
    m_message = message;
}

QRect KvSplashScreen::messageArea(const QSize &splashSize, const QSize &textSize, int ascent,
                                  bool lightEdition)
{
    // The edition's place is kept for a message that fits; a longer one (the wait for the
    // database names its file) moves left and up until all of it lies on the splash.
    const int width = qMin(textSize.width(), splashSize.width() - 2 * MessageMargin);
    const QPoint anchor = messagePosition(splashSize, lightEdition);
    const int x = qBound(MessageMargin, anchor.x(), splashSize.width() - MessageMargin - width);
    const int top = qBound(MessageMargin, anchor.y() - ascent,
                           splashSize.height() - MessageMargin - textSize.height());
    return QRect(x, top, width, textSize.height());
}

void KvSplashScreen::drawContents(QPainter *painter)
{
    if (m_message.isEmpty())
        return;
    const bool light = KVConfig::instance()->isOrvance();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const QRect wrapped = metrics.boundingRect(
        QRect(0, 0, width() - 2 * MessageMargin, height()), Qt::TextWordWrap, m_message);
    const QRect area = messageArea(size(), wrapped.size(), metrics.ascent(), light);
    // The picture is dark grey: dark red alone on it cannot be read, so the text gets a pale
    // ground (a dark one under the light edition's white).
    painter->fillRect(area.adjusted(-4, -2, 4, 2),
                      light ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 225));
    painter->setPen(messageColor(light));
    painter->drawText(area, Qt::TextWordWrap, m_message);
}
