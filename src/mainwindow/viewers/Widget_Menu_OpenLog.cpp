#include "Widget_Menu_OpenLog.h"

#include "KvFileComboBox.h"
#include "LanguageTable.h"
#include "UserSettings.h"
#include "VexaLog.h"

#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QTextEdit>

#include <iconv.h>

#include <cerrno>
#include <cstring>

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
    // Read-only: the viewer never writes, and a read-only log must still show.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcMainWindow) << "log viewer cannot read" << path << file.errorString();
        m_pText->clear();
        return;
    }
    m_pText->setPlainText(decodeGbk(file.readAll()).toLower());
}
