/*
 * Builds the small fixed-size dialog that shows the program's name, version and icon, and for one
 * edition an extra line of text. The constructor first has setupForm() create the labels and
 * layouts, then fills them according to the edition found in KVConfig. The name comes either from
 * the installation settings or from the file name of the running program.
 */
#include "About.h"

#include "AppNames.h"
#include "InstallationIni.h"
#include "KVConfig.h"
#include "LanguageTable.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

About::About(QWidget *parent)
    : Widget_DialogBase(parent)
{
    // Must come first: the label pointers used below are set there.
    setupForm();
    KVConfig *config = KVConfig::instance();

    const QString program = programNameFromPath(QCoreApplication::applicationFilePath());
    if (config->isCordelin()) {
        // That edition's own line is an installation constant of its "default.ini".
        m_pName->setText(InstallationIni::open()
                             ->value(QStringLiteral("installation/about_name_line"))
                             .toString());
    } else {
        m_pName->setText(getText(0) + QStringLiteral(" : ") + program);
    }
    m_pVersion->setText(getText(1) + config->m_version);

    m_pIcon->setFixedSize(48, 48);
    m_pIcon->setScaledContents(true);
    const QPixmap icon(programDir() + QStringLiteral("/window.png"));
    // Without a readable picture the label stays empty, and the dialog still opens.
    if (!icon.isNull())
        m_pIcon->setPixmap(icon);

    if (config->isFellspar()) {
        m_pEmail->setText(getText(1753));
        m_pEmail->setVisible(true);
    } else {
        m_pEmail->setVisible(false);
    }
}

// "/opt/app/viewer.exe" gives "viewer". A path without a slash is taken whole, since lastIndexOf()
// then gives -1 and the cut starts at 0. The ending is compared with case, so ".EXE" stays.
QString About::programNameFromPath(const QString &applicationFilePath)
{
    QString name = applicationFilePath.mid(applicationFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    return name;
}

void About::setupForm()
{
    setObjectName(QStringLiteral("AboutInfo"));
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_pLayout->setSpacing(5);
    m_pLayout->setContentsMargins(80, 10, 10, 10);

    m_pIconLayout = new QVBoxLayout;
    m_pIconLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName(QStringLiteral("A_ICON"));
    m_pIcon->setAlignment(Qt::AlignCenter);
    m_pIcon->setMargin(1);
    m_pIconLayout->addWidget(m_pIcon, 0, Qt::AlignCenter);
    m_pLayout->addLayout(m_pIconLayout);

    m_pTextLayout = new QVBoxLayout;
    m_pTextLayout->setObjectName(QStringLiteral("verticalLayout"));
    // The left and right margins stay as the style sets them; only top and bottom are fixed.
    const QMargins def = m_pTextLayout->contentsMargins();
    m_pTextLayout->setContentsMargins(def.left(), 30, def.right(), 30);
    m_pName = new QLabel(this);
    m_pName->setObjectName(QStringLiteral("A_campany"));
    m_pVersion = new QLabel(this);
    m_pVersion->setObjectName(QStringLiteral("A_version"));
    m_pEmail = new QLabel(this);
    m_pEmail->setObjectName(QStringLiteral("A_Email"));
    m_pTextLayout->addWidget(m_pName);
    m_pTextLayout->addWidget(m_pVersion);
    m_pTextLayout->addWidget(m_pEmail);
    m_pLayout->addLayout(m_pTextLayout);

    setFixedSize(400, 150);
}
