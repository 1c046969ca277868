/*
 * Draws a row of two step images, each followed by its name, with an arrow between the steps. A
 * step index sets the images and the arrow separately, and both go through one helper that puts
 * the picture on the label and records its name there. Reading back the shown images relies on
 * that record.
 */
#include "Widget_Wizard_Step.h"

#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
// A pixmap does not carry the name it was loaded by, so show() keeps the name on the label under
// this property and shownImages() reads it from there.
const char *const ImageProperty = "imageName";
}

Widget_Wizard_Step::Widget_Wizard_Step(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_Wizard_Step"));
    setFixedHeight(40);
    resize(677, 40);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    m_pLabel2 = new QLabel(this);
    m_pImport = new QLabel(this);
    m_pArrow2 = new QLabel(this);
    m_pLabel4 = new QLabel(this);
    m_pCompleted = new QLabel(this);
    for (QLabel *l : {m_pLabel2, m_pImport, m_pArrow2, m_pLabel4, m_pCompleted})
        layout->addWidget(l);
    layout->addStretch();
    setNum(0);
    setArrow(0);
    m_pImport->setText(getText(1221));
    m_pCompleted->setText(getText(1222));
}

void Widget_Wizard_Step::show(QLabel *label, const QString &image)
{
    label->setProperty(ImageProperty, image);
    label->setPixmap(iconNamed(image).pixmap(24, 24).scaled(24, 24, Qt::IgnoreAspectRatio,
                                                            Qt::FastTransformation));
}

void Widget_Wizard_Step::setNum(int index)
{
    const QList<QLabel *> labels{m_pLabel2, m_pLabel4};
    const QStringList done{QStringLiteral("1-w"), QStringLiteral("2-w")};
    // Index 0 shows "1-w" and "2-b", index 1 shows "1-w" and "2-w". A negative index gives both
    // labels "2-b", as the pending picture does not depend on the position.
    for (int i = 0; i < labels.size(); ++i)
        show(labels.at(i), i <= index ? done.at(i) : QStringLiteral("2-b"));
}

void Widget_Wizard_Step::setArrow(int index)
{
    // One arrow, at position 1: passed once step 2 is reached.
    show(m_pArrow2, index >= 1 ? QStringLiteral("arrow-w") : QStringLiteral("arrow-b"));
}

void Widget_Wizard_Step::setCurrentIndex(int index)
{
    setNum(index);
    setArrow(index);
}

QStringList Widget_Wizard_Step::shownImages() const
{
    return {m_pLabel2->property(ImageProperty).toString(),
            m_pArrow2->property(ImageProperty).toString(),
            m_pLabel4->property(ImageProperty).toString()};
}
