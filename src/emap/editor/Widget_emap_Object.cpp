#include "Widget_emap_Object.h"

#include "EmapAlarm.h"
#include "EmapColors.h"
#include "EmapNamePlace.h"
#include "KVEditEmapWidget.h"
#include "KVEmapObject.h"
#include "Model_ServiceLocator.h"
#include "ShownTime.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
const char *const kMarkNames[] = {"m_motion", "m_inputIO", "m_videoloss"};
const char *const kMarkIcons[] = {"emap-alarm-motion", "emap-alarm-io", "emap-alarm-videoLoss"};
constexpr int kBlinkMs = 500;
// The icon area, the room its alarm marks take at its right, and the point in it that stands
// for the object's coordinate on the map (where the canvas has always put it).
constexpr int kIconPx = 60;
constexpr int kMarksPx = 40;
constexpr QPoint kAnchor(20, 20);
// The names under the icon: small enough for two lines, at least as wide as the icon and at
// most as wide as the map (or this, with no map around them). Two pixels each side keep the
// last glyph whole where eliding and painting measure a little wider than the advance.
constexpr int kLabelPx = 10;
constexpr int kLabelBoundPx = 480;
constexpr int kLabelMarginPx = 4;
// The names' height on one line and on two (device above name), and where the icon's picture
// begins in the icon area: names put above the icon end there.
constexpr int kOneLinePx = 20;
constexpr int kTwoLinesPx = 25;
constexpr int kPictureTopPx = 5;

// Hundreds of objects repaint on every pan step and blink tick: each icon is decoded once.
QPixmap icon(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(name);
    if (it == cache.constEnd())
        it = cache.insert(name, QPixmap(iconPath(name)));
    return *it;
}
} // namespace

Widget_emap_Object::Widget_emap_Object(KVEmapObject *record, QWidget *parent)
    : QWidget(parent)
    , m_record(record)
{
    setObjectName(QStringLiteral("Widget_emap_Object"));
    setWindowTitle(QStringLiteral("Form"));
    resize(100, 60);
    setMinimumSize(100, 60);
    setMaximumSize(101, 60);
    m_iconArea = new QWidget(this);
    m_iconArea->setObjectName(QStringLiteral("m_Emapobject"));
    m_iconArea->setGeometry(0, 0, 60, 60);
    m_iconArea->setMinimumSize(60, 60);
    m_iconArea->setMaximumSize(60, 60);
    for (int i = 0; i < MarkCount; ++i) {
        m_marks[i] = new QLabel(this);
        m_marks[i]->setObjectName(QLatin1String(kMarkNames[i]));
        m_marks[i]->setGeometry(60, 20 * i, 20, 20);
        m_marks[i]->hide();
    }
    m_color = m_record && !m_record->ColorName.isEmpty()
                  ? EmapColors::colorOf(m_record->ColorName)
                  : QColor(Qt::black);
    m_text = m_record ? m_record->Name : QString();
    layOut();
    m_iconArea->installEventFilter(this);
    m_blinkTimer = new QTimer(this);
    connect(m_blinkTimer, &QTimer::timeout, this, &Widget_emap_Object::AlarmLightFlicke);
    m_blinkTimer->start(kBlinkMs);
    refreshToolTip();
    update();
}

Widget_emap_Object::~Widget_emap_Object()
{
    m_blinkTimer->stop();
    delete m_record;
}

void Widget_emap_Object::select()
{
    m_selected = true;
    m_iconArea->update();
}

void Widget_emap_Object::unselect()
{
    m_selected = false;
    m_iconArea->update();
}

void Widget_emap_Object::setTextColor(const QColor &color)
{
    m_color = color;
    m_iconArea->update();
}

void Widget_emap_Object::setObjectText(const QString &text)
{
    m_text = text;
    // A name wider than the map is cut: the whole name is its tool tip.
    m_iconArea->setToolTip(text);
    setToolTip(text);
    layOut();
}

void Widget_emap_Object::refreshToolTip()
{
    const QString name = m_record ? m_record->Name : QString();
    if (m_deviceName.isEmpty()) {
        m_iconArea->setToolTip(name);
        setToolTip(name);
        return;
    }
    const QString where = QStringLiteral("%1 - %2").arg(m_deviceName, m_channelName);
    m_iconArea->setToolTip(name.isEmpty() || name == m_channelName
                               ? where
                               : name + QLatin1Char('\n') + where);
    setToolTip(m_iconArea->toolTip());
}

void Widget_emap_Object::setChannelNames(const QString &device, const QString &channel)
{
    m_deviceName = device;
    m_channelName = channel;
    refreshToolTip();
    layOut();
}

QFont Widget_emap_Object::labelFont() const
{
    QFont f = font();
    f.setPixelSize(kLabelPx);
    return f;
}

int Widget_emap_Object::textWidth() const
{
    const QFontMetrics metrics(labelFont());
    return qMax(metrics.horizontalAdvance(m_text), metrics.horizontalAdvance(m_deviceName))
           + kLabelMarginPx;
}

int Widget_emap_Object::labelWidth() const
{
    return m_namesRect.isEmpty() ? qMin(textWidth(), kLabelBoundPx) : m_namesRect.width();
}

QPoint Widget_emap_Object::anchor() const
{
    return pos() + m_iconPos + kAnchor;
}

void Widget_emap_Object::placeAt(const QPoint &point)
{
    layOut(point);
}

void Widget_emap_Object::layOut()
{
    layOut(anchor());
}

void Widget_emap_Object::layOut(const QPoint &point)
{
    // Where the parent's coordinates put the icon area, the names and the object's own box.
    // The names take their own width and find their place through EmapNamePlace: on the
    // picture the window shows, off the map's buttons, by the icon that keeps its point.
    const QSize wanted(textWidth(), m_deviceName.isEmpty() ? kOneLinePx : kTwoLinesPx);
    const QPoint icon = point - kAnchor;
    QRect names;
    if (auto *canvas = qobject_cast<KVEditEmapWidget *>(parentWidget())) {
        const KVEditEmapWidget::NameRoom room = canvas->nameRoom(this);
        if (!room.namesLater) {
            // Off the map's buttons, and off the icons and names of the objects near: a name
            // over a neighbour's reads as neither.
            QList<QRect> blocked = room.buttons;
            const QPoint reach(wanted.width() + kIconPx, wanted.height() + kIconPx);
            const QRect near(point - reach, point + reach);
            for (const QRect &r : room.taken) {
                if (r.intersects(near))
                    blocked.append(r);
            }
            names = EmapNamePlace::place(room.picture, room.visible, blocked, wanted, point);
        }
    } else if (const QWidget *parent = parentWidget()) {
        names = EmapNamePlace::place(parent->rect(), QRect(), {}, wanted, point);
    } else {
        const int wide = qMin(wanted.width(), kLabelBoundPx);
        names = QRect(icon.x() + (kIconPx - wide) / 2, icon.y() + kIconPx - wanted.height(),
                      wide, wanted.height());
    }
    const int marks = m_marksShown ? kMarksPx : 0;
    const QRect iconBox(icon, QSize(kIconPx + marks, kIconPx));
    const QRect box = iconBox | names;
    m_iconPos = icon - box.topLeft();
    m_namesRect = names.translated(-box.topLeft());
    m_iconArea->move(m_iconPos);
    for (int i = 0; i < MarkCount; ++i)
        m_marks[i]->move(m_iconPos + QPoint(kIconPx, 20 * i));
    setFixedSize(box.size());
    move(box.topLeft());
    // Names set apart from the icon leave the map between them to the map: a press there
    // pans, and it hides no button.
    QRegion own(iconBox.translated(-box.topLeft()));
    if (!m_namesRect.isEmpty())
        own += m_namesRect;
    setMask(own);
    update();
    m_iconArea->update();
}

QString Widget_emap_Object::displayText() const
{
    return QFontMetrics(labelFont()).elidedText(m_text, Qt::ElideRight, labelWidth());
}

QString Widget_emap_Object::displayDeviceText() const
{
    return QFontMetrics(labelFont()).elidedText(m_deviceName, Qt::ElideRight, labelWidth());
}

void Widget_emap_Object::showAlarm(const EmapAlarm &alarm)
{
    const QString at = ShownTime::text(alarm.time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString tip = QStringLiteral("AlarmTime : %1  \nAlarmType : %2\nAlarmInfo  : %3")
                            .arg(at, alarm.typeText, alarm.infoText);
    if (alarm.kind >= 0 && alarm.kind < MarkCount) {
        QLabel *mark = m_marks[alarm.kind];
        mark->setPixmap(icon(QLatin1String(kMarkIcons[alarm.kind])));
        m_markEverSet[alarm.kind] = true;
        mark->update();
        mark->setToolTip(tip);
        mark->show();
    }
    m_marksShown = true;
    layOut();
    m_blinkTimer->start(kBlinkMs);
}

void Widget_emap_Object::hideAlarm()
{
    for (QLabel *mark : m_marks)
        mark->hide();
    m_marksShown = false;
    layOut();
}

void Widget_emap_Object::clearAlarm()
{
    m_marksShown = false;
    layOut();
    for (QLabel *mark : m_marks) {
        mark->setPixmap(QPixmap());
        mark->update();
        mark->hide();
    }
    m_blinkTimer->stop();
}

void Widget_emap_Object::AlarmLightFlicke()
{
    for (int i = 0; i < MarkCount; ++i) {
        QLabel *mark = m_marks[i];
        if (!m_markEverSet[i]) {
            mark->setPixmap(QPixmap());
            continue;
        }
        if (mark->pixmap().isNull()) {
            mark->setPixmap(icon(QLatin1String(kMarkIcons[i])));
            mark->setFixedSize(20, 20);
        } else {
            mark->setPixmap(QPixmap());
        }
    }
}

bool Widget_emap_Object::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_iconArea && event->type() == QEvent::Paint)
        paintIconArea();
    return QWidget::eventFilter(watched, event);
}

void Widget_emap_Object::paintIconArea()
{
    QPainter painter(m_iconArea);
    painter.setPen(m_color);
    const QRect r = m_iconArea->rect();
    if (m_selected) {
        painter.drawRect(
            QRect(QPoint(r.left() + 10, r.top()), QPoint(r.left() + 14, r.top() + 4)));
        painter.drawRect(
            QRect(QPoint(r.right() - 15, r.top()), QPoint(r.right() - 11, r.top() + 4)));
        // The lower marks close the icon's square above the names, which take two lines on a
        // hot spot.
        const int low = m_deviceName.isEmpty() ? r.bottom() - 20 : r.top() + 30;
        painter.drawRect(QRect(QPoint(r.left() + 10, low), QPoint(r.left() + 14, low + 4)));
        painter.drawRect(QRect(QPoint(r.right() - 15, low), QPoint(r.right() - 11, low + 4)));
    }
    if (!m_record)
        return;
    QString name;
    if (m_record->Type == KVEmapObject::HotSpot)
        name = QStringLiteral("emap-hotspot");
    else if (m_record->Type == KVEmapObject::HotRegion)
        name = QStringLiteral("emap-hot-region");
    if (!name.isEmpty())
        painter.drawPixmap(QRect(QPoint(15, kPictureTopPx), QPoint(44, 34)), icon(name));
}

void Widget_emap_Object::paintEvent(QPaintEvent *)
{
    // The names are the object's own, across its width: the icon area above lets them through.
    if (!m_record || m_namesRect.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(labelFont());
    const QRect names = m_namesRect;
    if (m_deviceName.isEmpty()) {
        painter.drawText(names, Qt::AlignHCenter | Qt::TextSingleLine, displayText());
        return;
    }
    // Device above, the spot's own name (the channel's unless renamed) below.
    const QRect line(names.topLeft(), QSize(names.width(), 12));
    painter.drawText(line, Qt::AlignHCenter | Qt::TextSingleLine, displayDeviceText());
    painter.drawText(line.translated(0, 12), Qt::AlignHCenter | Qt::TextSingleLine,
                     displayText());
}

void Widget_emap_Object::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || event->type() != QEvent::MouseButtonPress) {
        event->ignore();
        return;
    }
    event->accept();
    auto *canvas = qobject_cast<KVEditEmapWidget *>(parentWidget());
    if (canvas && !canvas->isEditMode())
        clearAlarm();
    emit eMapObjectPress();
}

void Widget_emap_Object::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    emit eMapObjectDBPress();
}
