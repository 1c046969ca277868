#include "Widget_Menu_OpenLog.h"

#include "FileReadProgress.h"
#include "GuardedFileReader.h"
#include "KvFileComboBox.h"
#include "LanguageTable.h"
#include "UserSettings.h"
#include "VexaLog.h"

#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QTextEdit>

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr int TextLogReading = 4951;
constexpr int TextLogRefused = 4952;
} // namespace

Widget_Menu_OpenLog::Widget_Menu_OpenLog(QWidget *parent)
    : Widget_DialogBase(parent)
{
    resize(788, 560);
    setMaximumSize(890, 560);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *choice = new QHBoxLayout;
    choice->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(getText(1064), this);
    label->setObjectName(QStringLiteral("label"));
    QFont font = label->font();
    font.setFamily(QStringLiteral("Arial Unicode MS"));
    label->setFont(font);
    choice->addWidget(label);
    choice->addStretch();
    m_pCombo = new KvFileComboBox(this);
    m_pCombo->setObjectName(QStringLiteral("comboBox"));
    m_pCombo->setFixedSize(270, 25);
    choice->addWidget(m_pCombo);
    row->addLayout(choice);
    row->addSpacing(20);
    grid->addLayout(row, 0, 0);
    m_pText = new QTextEdit(this);
    m_pText->setObjectName(QStringLiteral("textEdit"));
    m_pText->setFixedSize(770, 510);
    grid->addWidget(m_pText, 1, 0);

    m_pCombo->setDialogTitle(getText(1065));
    m_pCombo->setFileMode(1);
    m_pCombo->setStartDirectory(getUserSettings()->value(QStringLiteral("file/log")).toString());
    connect(m_pCombo, &QComboBox::currentIndexChanged, this, &Widget_Menu_OpenLog::DisplayFile);
}

QString Widget_Menu_OpenLog::decodeGbk(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    QByteArray out;
    out.resize(in.size() * 3 + 16);
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: three bytes of UTF-8 per GBK byte at most
        // An invalid or cut sequence: one replacement character, then go on after the byte.
        static const char replacement[] = "\xEF\xBF\xBD";
        if (outLeft < 3)
            break;
        memcpy(outPtr, replacement, 3);
        outPtr += 3;
        outLeft -= 3;
        ++inPtr;
        --inLeft;
    }
    iconv_close(cd);
    out.resize(int(outPtr - out.data()));
    return QString::fromUtf8(out);
}

void Widget_Menu_OpenLog::DisplayFile()
{
    const QString path = m_pCombo->currentText();
    m_pText->clear();
    m_pText->setPlaceholderText(QString());
    if (path.isEmpty())
        return;
    // Any file may be chosen: looked at first, then read off the window's thread.
    GuardedFileReader reader(path, MaxFileBytes);
    FileReadProgress::run(reader, getText(TextLogReading).arg(QDir::toNativeSeparators(path)),
                          this);
    if (!reader.ok()) {
        qCDebug(lcMainWindow) << "log viewer does not read" << path << reader.why();
        // Said where the text would be.
        if (!reader.why().isEmpty())
            m_pText->setPlaceholderText(
                getText(TextLogRefused).arg(QDir::toNativeSeparators(path), reader.why()));
        return;
    }
    m_pText->setPlainText(decodeGbk(reader.bytes()).toLower());
}
