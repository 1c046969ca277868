#include "Widget_Menu_OpenPicture.h"

#include "FileReadProgress.h"
#include "KVConfig.h"
#include "KvFileComboBox.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "PictureReader.h"
#include "UserSettings.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSettings>
#include <QVBoxLayout>

#include <climits>

namespace {
constexpr int TextPictureReading = 4951;
constexpr int TextPictureRefused = 4953;
} // namespace

Widget_Menu_OpenPicture::Widget_Menu_OpenPicture(void *data, QWidget *parent)
    : Widget_DialogBase(data, parent)
{
    resize(630, 570);
    // Two pixels less than the 570 it is sized to: in its 800 x 600 frame the title bar (30)
    // and the one-pixel border leave 568, and a minimum of 570 pushed the viewer past the
    // frame's lower edge and the title bar's text above its top.
    setMinimumSize(630, 568);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto *horizontal = new QHBoxLayout;
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setContentsMargins(0, 0, 0, 10);
    m_pSelectPicture = new KvFileComboBox(this);
    m_pSelectPicture->setObjectName(QStringLiteral("m_pSelectPicture"));
    m_pSelectPicture->setFixedSize(550, 25);
    horizontal->addWidget(m_pSelectPicture);
    horizontal->addStretch();
    vertical->addLayout(horizontal);
    m_pShowPicture = new QLabel(this);
    m_pShowPicture->setObjectName(QStringLiteral("showPictureLabel"));
    vertical->addWidget(m_pShowPicture, 1);

    m_pSelectPicture->setFileMode(1);
    m_pSelectPicture->setDialogTitle(getText(1066));
    m_pSelectPicture->setStartDirectory(
        getUserSettings()->value(QStringLiteral("file/picture")).toString());
    QString filter;
    for (const QString &extension : MediaFileNames::pictureExtensions())
        filter += QStringLiteral("*.") + extension + QLatin1Char(' ');
    m_pSelectPicture->setNameFilter(filter);
    // Queued: the read waits serving the window's events, and the viewer closed meanwhile takes
    // the combo with it, which must not be inside its own signal then.
    connect(m_pSelectPicture, &QComboBox::currentIndexChanged, this,
            &Widget_Menu_OpenPicture::OpenFile, Qt::QueuedConnection);
}

QSize Widget_Menu_OpenPicture::shownSize(const QSize &pictureSize)
{
    if (pictureSize.isEmpty())
        return QSize();
    QSize size = pictureSize.scaled(ShownWidth, INT_MAX, Qt::KeepAspectRatio);
    if (size.height() > MaxShownHeight)
        size = pictureSize.scaled(INT_MAX, MaxShownHeight, Qt::KeepAspectRatio);
    return size;
}

bool Widget_Menu_OpenPicture::isPictureFile(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? path : path.mid(dot + 1)).toLower();
    return MediaFileNames::pictureExtensions().contains(extension);
}

void Widget_Menu_OpenPicture::setPictureFile(const QString &path)
{
    {
        // Shown at once, outside the combo's signals (see the constructor).
        const QSignalBlocker quiet(m_pSelectPicture);
        m_pSelectPicture->insertItem(0, path);
        if (m_pSelectPicture->count() > 1)
            m_pSelectPicture->removeItem(m_pSelectPicture->count() - 1);
        m_pSelectPicture->setCurrentIndex(0);
    }
    OpenFile();
}

void Widget_Menu_OpenPicture::OpenFile()
{
    const QString path = m_pSelectPicture->currentText();
    m_pShowPicture->clear();
    if (path.isEmpty())
        return;
    if (!isPictureFile(path)) {
        m_pSelectPicture->removeItem(0);
        refuse(path, PictureReader::refusalText(PictureReader::Refusal::NotAPicture,
                                                MaxFileBytes));
        return;
    }
    // Any file named as a picture may be chosen: looked at, then decoded straight to the size
    // it is shown at, off the window's thread, within the reading's own limit. One that is
    // refused clears the area and says why there, rather than showing the previous one.
    PictureReader::Request request;
    request.maxFileBytes = MaxFileBytes;
    request.scaledTo = &Widget_Menu_OpenPicture::shownSize;
    PictureReader reader(path, request);
    if (!FileReadProgress::run(
            reader, getText(TextPictureReading).arg(QDir::toNativeSeparators(path)), this))
        return;
    const PictureReader::Result read = reader.result();
    if (!read.ok()) {
        refuse(path, read.why());
        return;
    }
    m_pShowPicture->setPixmap(QPixmap::fromImage(read.picture));
}

void Widget_Menu_OpenPicture::refuse(const QString &path, const QString &why)
{
    // A cancel has no words: the area stays empty.
    if (!why.isEmpty())
        m_pShowPicture->setText(
            getText(TextPictureRefused).arg(QDir::toNativeSeparators(path), why));
}
