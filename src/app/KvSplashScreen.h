#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSplashScreen>

// Splash screen that draws its message itself, in the edition's colour and position.
class KvSplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    explicit KvSplashScreen(QWidget *parent = nullptr);

    QString lastMessage() const { return m_message; }

    // Where and in which colour a message is drawn on a splash of the given size.
    static QPoint messagePosition(const QSize &splashSize, bool lightEdition);
    static QColor messageColor(bool lightEdition);
    // Where a message of `textSize` (already wrapped to the splash's width) is drawn: at the
    // edition's place when it fits, otherwise moved so that none of it is clipped.
    static QRect messageArea(const QSize &splashSize, const QSize &textSize, int ascent,
                             bool lightEdition);
    static constexpr int MessageMargin = 8;

public slots:
    void messageChangedResponse(const QString &message);

protected:
    void drawContents(QPainter *painter) override;

private:
    QString m_message;
};
