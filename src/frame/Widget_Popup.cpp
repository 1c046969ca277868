/*
 * Fills, sizes and times one toast. setMessage() checks the text against its kind, sets the two
 * labels and starts the close timer; a picture arrives later through a callback. A click on the
 * picture goes to openFile(), a click on the link to openFolder(). The mouse over the toast holds
 * the timer, and its timeout ends in closeResponse(), whose close() also deletes the object.
 */
#include "Widget_Popup.h"

#include "MediaFileNames.h"
#include "PictureReader.h"
#include "Picture_label.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QStringList extensionsOf(int kind)
{
    // Text has no extensions and falls to the empty list, which would match no file; setMessage()
    // asks only for the file kinds.
    switch (kind) {
    case Widget_Popup::Picture: return MediaFileNames::pictureExtensions();
    case Widget_Popup::Recording: return MediaFileNames::recordExtensions();
    case Widget_Popup::TextFile: return MediaFileNames::textFileExtensions();
    default: return {};
    }
}

// Asks the desktop's file manager to show the file selected; without one, opens its folder.
void showInFileManager(const QString &path)
{
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only a file manager already on the session bus counts; otherwise the folder is opened below.
    if (bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/FileManager1"), service,
            QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // True means the call was queued, not that the file manager has shown anything; no reply
        // is waited for.
        if (bus.send(call))
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

Widget_Popup::Widget_Popup(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_pLayout(new QVBoxLayout(this)), m_pCloseTimer(new QTimer(this)),
      m_pPictureLabel(new Picture_label(this)), m_pTextLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("tooltip"));
    // Without it a plain QWidget ignores the style sheet's background, and the white text
    // lands on whatever the window system paints.
    setAttribute(Qt::WA_StyledBackground);
    // A pointer to the toast dangles once it has closed, so holders need a QPointer or the
    // destroyed() signal.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_pPictureLabel->setCursor(Qt::PointingHandCursor);
    m_pPictureLabel->setScaledContents(true);
    m_pTextLabel->setCursor(Qt::PointingHandCursor);
    m_pTextLabel->setWordWrap(true);
    m_pTextLabel->setStyleSheet(QStringLiteral("color:white;"));
    // Without the link flags linkActivated would not fire and the file link would be dead.
    m_pTextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                          | Qt::LinksAccessibleByKeyboard);

    m_pLayout->setSpacing(2);
    m_pLayout->setContentsMargins(20, 10, 20, 10);
    m_pLayout->addWidget(m_pPictureLabel, 1);
    m_pLayout->addWidget(m_pTextLabel);

    m_pCloseTimer->setInterval(kLifeMs);
    connect(m_pCloseTimer, &QTimer::timeout, this, &Widget_Popup::closeResponse);
    connect(m_pPictureLabel, &Picture_label::openFileReq, this, &Widget_Popup::openFile);
    connect(m_pTextLabel, &QLabel::linkActivated, this, &Widget_Popup::openFolder);
}

QSize Widget_Popup::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

QPoint Widget_Popup::placement(const QSize &availableArea, int stackIndex)
{
    // Toasts still open are stacked upward; a column that reaches the top starts again at the
    // bottom rather than leaving the screen.
    const int perColumn = qMax(1, availableArea.height() / kHeight);
    // With a height of 1000 a column holds 1000 / 150 = 6 toasts: index 7 gives level 1 and y =
    // 1000 - 300 = 700. A negative index counts as 0.
    const int level = qMax(0, stackIndex) % perColumn;
    // Relative to the area's own corner, as only its size is known here.
    return QPoint(availableArea.width() - kWidth - 1,
                  availableArea.height() - kHeight * (level + 1));
}

bool Widget_Popup::setMessage(const QString &text, int kind)
{
    if (kind < Text || kind > TextFile)
        return false;
    if (kind != Text) {
        // A name without a dot is compared whole, since lastIndexOf() gives -1 and mid() then
        // starts at 0.
        const QString ext = text.mid(text.lastIndexOf(QLatin1Char('.')) + 1).toLower();
        if (!extensionsOf(kind).contains(ext))
            return false;
    }
    // Stored only after the checks, so a refused call leaves the earlier message and its timer as
    // they were.
    m_kind = kind;
    m_filePath = text;

    if (kind == Text) {
        m_pPictureLabel->hide();
        m_pTextLabel->setText(text);
        fitTextToRoom();
    } else {
        const QFontMetrics metrics(QApplication::font());
        // Shortened before it is escaped, so that no HTML entity is cut in half; the link keeps
        // the full path. 160 is the toast's width less its side margins, 200 - 20 - 20.
        const QString shown = metrics.elidedText(text, Qt::ElideRight, 160);
        m_pTextLabel->setTextFormat(Qt::RichText);
        m_pTextLabel->setText(QStringLiteral("<a style=\"color:green;\" href=\"%1\">%2</a>")
                                  .arg(text.toHtmlEscaped(), shown.toHtmlEscaped()));
        // An earlier message's picture must not stand beside the new link while the new one is
        // read.
        m_pPictureLabel->clear();
        if (kind == TextFile) {
            m_pPictureLabel->hide();
        } else {
            m_pPictureLabel->show();
            // The snapshot is decoded off the window's thread at the toast's size and shown
            // once it is; a recording shows the picture kept beside it, if any.
            const QString picture =
                kind == Picture ? text : MediaFileNames::pictureNameForFile(text);
            PictureReader::Request request;
            // Fits the picture inside the toast with its proportions kept: 1920x1080 is read as
            // 200x112.
            request.scaledTo = [](const QSize &size) {
                return size.scaled(QSize(kWidth, kHeight), Qt::KeepAspectRatio);
            };
            // Each reading takes a new number, so a late result of an earlier one is dropped below
            // instead of replacing the newer picture.
            const quint64 reading = ++m_reading;
            m_readingPicture = true;
            PictureReader::readLater(picture, request, this,
                                     [this, reading](const PictureReader::Result &read) {
                                         if (reading != m_reading)
                                             return;
                                         m_readingPicture = false;
                                         // A failed reading leaves the picture empty; the link
                                         // still works.
                                         if (read.ok())
                                             m_pPictureLabel->setPixmap(
                                                 QPixmap::fromImage(read.picture));
                                     });
        }
    }
    m_pCloseTimer->start();
    return true;
}

void Widget_Popup::fitTextToRoom()
{
    // The toast keeps its size, so the stack above it stays in place: a message longer than
    // its room (a database path and the reason it refused) takes a smaller font rather than
    // losing its last lines; only past the smallest readable size is its end cut, visibly.
    const QMargins margins = m_pLayout->contentsMargins();
    const int width = kWidth - margins.left() - margins.right();
    const int room = kHeight - margins.top() - margins.bottom();
    // Applies the style sheet first, so that the font measured is the one drawn.
    m_pTextLabel->ensurePolished();
    QFont font = m_pTextLabel->font();
    const auto fits = [&] { return m_pTextLabel->heightForWidth(width) <= room; };
    // Starts one pixel below the current size and tests before each step, so text that fits keeps
    // its font.
    for (int px = QFontInfo(font).pixelSize() - 1; !fits() && px >= kSmallestTextPx; --px) {
        font.setPixelSize(px);
        m_pTextLabel->setFont(font);
    }
    const QString text = m_pTextLabel->text();
    // Drops one word a round from the full text, so ellipses don't pile up: "one two three"
    // becomes "one two…", then "one…". At cut 0 only the ellipsis is left and the loop ends.
    for (int cut = text.size(); !fits() && cut > 0;) {
        cut = text.lastIndexOf(QLatin1Char(' '), cut - 1);
        if (cut <= 0)
            cut = 0;
        m_pTextLabel->setText(text.left(cut) + QChar(0x2026));
    }
}

void Widget_Popup::openFile()
{
    if (m_kind == Picture) {
        QString path = m_filePath;
        // fromLocalFile() does not take a backslash as a separator on Linux.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } else if (m_kind == Recording) {
        emit openVideoFileRequest(m_filePath);
    }
}

void Widget_Popup::openFolder(const QString &path)
{
    // The link carries the file's full path, not its folder.
    showInFileManager(path);
}

void Widget_Popup::closeResponse()
{
    m_pCloseTimer->stop();
    // The deletion waits for the event loop, so the timer is cut off first and cannot close the
    // toast again.
    disconnect(m_pCloseTimer, &QTimer::timeout, this, &Widget_Popup::closeResponse);
    close();
}

void Widget_Popup::enterEvent(QEnterEvent *event)
{
    m_pCloseTimer->stop();
    QWidget::enterEvent(event);
}

void Widget_Popup::leaveEvent(QEvent *event)
{
    // Leaving gives the full 3000 ms again, not what was left when the mouse came in.
    m_pCloseTimer->start(kLifeMs);
    QWidget::leaveEvent(event);
}
