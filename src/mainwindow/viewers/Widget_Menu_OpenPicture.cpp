#include "Widget_Menu_OpenPicture.h"

#include "FileReadProgress.h"
#include "GuardedFileReader.h"
#include "KVConfig.h"
#include "KvFileComboBox.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "UserSettings.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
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
    connect(m_pSelectPicture, &QComboBox::currentIndexChanged, this,
            &Widget_Menu_OpenPicture::OpenFile);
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
    m_pSelectPicture->insertItem(0, path);
    if (m_pSelectPicture->count() > 1)
        m_pSelectPicture->removeItem(m_pSelectPicture->count() - 1);
    // Re-inserting the path already shown changes no current index: show it all the same.
    if (m_pSelectPicture->currentIndex() == 0)
        OpenFile();
}

void Widget_Menu_OpenPicture::OpenFile()
{
    const QString path = m_pSelectPicture->currentText();
    if (path.isEmpty()) {
        m_pShowPicture->clear();
        return;
    }
    if (!isPictureFile(path)) {
        m_pShowPicture->clear();
        m_pSelectPicture->removeItem(0);
        return;
    }
    m_pShowPicture->clear();
    // Any file named as a picture may be chosen: looked at first, then read off the window's
    // thread; one that cannot be decoded clears the area rather than showing the previous one.
    GuardedFileReader reader(path, MaxFileBytes);
    FileReadProgress::run(reader, getText(TextPictureReading).arg(QDir::toNativeSeparators(path)),
                          this);
    if (!reader.ok()) {
        // Said where the picture would be.
        if (!reader.why().isEmpty())
            m_pShowPicture->setText(
                getText(TextPictureRefused).arg(QDir::toNativeSeparators(path), reader.why()));
        return;
    }
    if (!m_picture.loadFromData(reader.bytes()))
        return;
    const QSize size = shownSize(m_picture.size());
    m_pShowPicture->setPixmap(m_picture.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation));
}
