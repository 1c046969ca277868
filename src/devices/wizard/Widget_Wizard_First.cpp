/*
 * Builds the welcome page from two word-wrapped labels, with stretches above and below holding
 * them near the middle. The configuration object decides whether their text is fixed English or
 * comes from the language table, so it is consulted before any text is set. The texts are filled
 * in once, during construction, and nothing here refreshes them later.
 */
#include "Widget_Wizard_First.h"

#include "KVConfig.h"
#include "LanguageTable.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

QString Widget_Wizard_First::programName(const QString &applicationFilePath)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole string.
    // "C:/Apps/Client.exe" becomes "Client.exe" and then "Client"; the match is case-sensitive, so
    // "Client.EXE" stays as it is.
    QString name = applicationFilePath.mid(applicationFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".exe"), Qt::CaseSensitive);
    return name;
}

Widget_Wizard_First::Widget_Wizard_First(QWidget *parent) : QFrame(parent)
{
    resize(722, 563);
    QFont big = font();
    big.setPointSize(25);
    setFont(big);
    // The welcome laid out in the page and wrapped: a block of 916 pixels placed at x 70 in a
    // page of about 880 reached past its right edge.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(70, 0, 40, 0);
    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName(QStringLiteral("label"));
    m_pLabel->setFont(QFont(QStringLiteral("Arial"), 15, QFont::Normal));
    m_pLabel2 = new QLabel(this);
    m_pLabel2->setObjectName(QStringLiteral("label_2"));
    m_pLabel2->setFont(QFont(QStringLiteral("Arial Narrow"), 15, QFont::Normal));
    for (QLabel *label : {m_pLabel, m_pLabel2})
        label->setWordWrap(true);
    // The free height is split 230 to 246 between the two stretches, which puts the text slightly
    // above the centre at any page size.
    layout->addStretch(230);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pLabel2);
    layout->addStretch(246);

    if (KVConfig::instance()->isStellwick()) {
        m_pLabel->setText(QStringLiteral("<html><head><body style='font:20px;'><p>Welcome to "
                                         "the Vexa video surveillance client.</p></body></html>"));
        m_pLabel2->setText(QStringLiteral("<html><head><body style='font:20px;'><p>Please select "
                                          "<b>Next</b> to start the setup wizard. </p></body>"
                                          "</html>"));
        // Leaves before the language table texts below would overwrite the fixed ones.
        return;
    }
    const QString program = programName(QCoreApplication::applicationFilePath());
    m_pLabel->setText(QStringLiteral("<html><head/><body><p>")
                      + getText(1197).replace(QStringLiteral("%1"), program)
                      + QStringLiteral("</p></body></html>"));
    m_pLabel2->setText(QStringLiteral("<html><head/><body><p>") + getText(1198)
                       + QStringLiteral("</p></body></html>"));
}
