#include "KvSplashScreen.h"

#include "KVConfig.h"

#include <QFont>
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

void KvSplashScreen::drawContents(QPainter *painter)
{
    const bool light = KVConfig::instance()->isOrvance();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    painter->setFont(font);
    painter->setPen(messageColor(light));
    painter->drawText(messagePosition(size(), light), m_message);
}
