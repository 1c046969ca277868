/*
 * Shows an icon, a title and instructions for one of two wizard steps. The constructor builds the
 * labels and prepares the content of both steps in three parallel lists, with wording that depends
 * on the configuration. Changing step then only copies the entries at one index into the labels,
 * and the title and text getters read back from those labels.
 */
#include "Widget_Wizard_Info.h"

#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Widget_Wizard_Info::Widget_Wizard_Info(QWidget *parent) : QFrame(parent)
{
    setMinimumHeight(80);
    setMaximumHeight(140);
    resize(739, 80);
    setStyleSheet(QString());
    auto *layout = new QHBoxLayout(this);
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(9, 0, m.right(), 0);
    m_pIcon = new QLabel(this);
    m_pIcon->setMaximumHeight(80);
    layout->addWidget(m_pIcon);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(6, 6, 6, 6);
    m_pTitle = new QLabel(this);
    m_pTitle->setMaximumHeight(30);
    m_pInfo = new QLabel(this);
    m_pInfo->setWordWrap(true);
    texts->addWidget(m_pTitle);
    texts->addWidget(m_pInfo);
    layout->addLayout(texts);
    layout->addStretch();

    const bool stellwick = KVConfig::instance()->isStellwick();
    // Entry i of each list belongs to step i, so all three need the same length, and the range
    // check in setCurrentIndex() has to match it.
    m_icons = {QStringLiteral("importgroup"), QStringLiteral("device")};
    m_titles = {stellwick ? getText(1216) + QStringLiteral(" Device") : getText(1216),
                getText(1217)};
    const QString stellwickSteps = QStringLiteral(
        "<html><head><body><p>Step 1 - Select <b>Add Device</b> to add a new DVR\n</p></body>"
        "</html>"
        "<html><head><body><p>Step 2 - Input Device Name, P2P ID, Media Port, User Name and "
        "Password of your DVR</p></body></html>"
        "<html><head><body><p>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Note: To find "
        "above information, login into your DVR and select Main Menu - System - Info</p></body>"
        "</html>"
        "<html><head><body><p>Step 3 - Select the new device and click <b>Import All</b> then "
        "<b>Next</b></p></body></html>");
    m_infos = {stellwick ? stellwickSteps : getText(1218) + getText(1219), getText(1220)};
    // Has to come after the three lists are filled, because setCurrentIndex() reads them with
    // at(), which requires a valid position.
    setCurrentIndex(0);
}

void Widget_Wizard_Info::setCurrentIndex(int index)
{
    // An index outside 0 and 1 leaves the step shown before in place.
    if (index < 0 || index > 1)
        return;
    m_shownIcon = m_icons.at(index);
    // An icon may return a pixmap smaller than the size asked for, so the scaling forces exactly
    // 60 by 60, without regard to the aspect ratio.
    m_pIcon->setPixmap(iconNamed(m_shownIcon).pixmap(60, 60).scaled(
        60, 60, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    m_pTitle->setText(m_titles.at(index));
    m_pInfo->setText(m_infos.at(index));
}

QString Widget_Wizard_Info::title() const
{
    return m_pTitle->text();
}

QString Widget_Wizard_Info::info() const
{
    return m_pInfo->text();
}
