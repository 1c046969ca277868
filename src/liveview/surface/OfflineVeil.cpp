#include "OfflineVeil.h"

#include <QEvent>
#include <QPainter>

OfflineVeil::OfflineVeil(QWidget *surface)
    : QWidget(surface)
{
    setObjectName(QStringLiteral("offlineVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(surface->rect());
    // The surface is resized by its cell, never through a layout: the veil follows it.
    surface->installEventFilter(this);
}

void OfflineVeil::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

bool OfflineVeil::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void OfflineVeil::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, DimAlpha));
    QFont font = p.font();
    // Readable in a cell of a 64-cell grid and not shouting in a maximised one.
    font.setPixelSize(qBound(10, height() / 10, 28));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}
