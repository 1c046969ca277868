/*
 * Builds a dialog of fixed size around a single label and fills it with the picture that
 * pictureName picks for the configured language.
 */
#include "ContactUs.h"

#include "KVConfig.h"
#include "Model_ServiceLocator.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

ContactUs::ContactUs(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ContactUs"));
    resize(800, 600);
    setFixedSize(800, 600);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName(QStringLiteral("label"));
    // Leaves 20 px in each direction for the layout's margins.
    m_pLabel->setFixedSize(780, 580);
    m_pLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(m_pLabel);
    // Read once, so an open dialog keeps its picture if the language setting changes.
    const uint language = KVConfig::instance()->m_languageCurrent.uintValue();
    m_pLabel->setPixmap(QPixmap(iconPath(pictureName(language))));
}

QString ContactUs::pictureName(uint language)
{
    // Language 1 is English; the other picture serves every other language.
    return language == 1 ? QStringLiteral("contact_us") : QStringLiteral("contact_us_fre");
}
