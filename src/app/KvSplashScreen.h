#pragma once

#include <QColor>
#include <QPoint>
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

public slots:
    void messageChangedResponse(const QString &message);

protected:
    void drawContents(QPainter *painter) override;

private:
    QString m_message;
};
