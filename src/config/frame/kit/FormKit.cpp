#include "FormKit.h"

#include "ComboBox.h"
#include "LanguageTable.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidgetItem>

namespace FormKit {

QLabel *fixedLabel(int textId, int width, QWidget *parent)
{
    auto *label = new QLabel(getText(textId), parent);
    // As wide as the column asks, or as its words need where they are longer: cut at the
    // column's width they read "Backlight Compen".
    label->setFixedSize(qMax(width, label->sizeHint().width()), 23);
    return label;
}

QLabel *rowLabel(int textId, QWidget *parent)
{
    return fixedLabel(textId, 110, parent);
}

ComboBox *rowList(QWidget *parent)
{
    auto *list = new ComboBox(parent);
    list->setFixedSize(140, 23);
    return list;
}

void fillTexts(QComboBox *combo, std::initializer_list<int> ids)
{
    combo->clear();
    for (int id : ids)
        combo->addItem(getText(id));
    combo->setCurrentIndex(0);
}

void selectIn(QComboBox *combo, int index)
{
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

quint8 indexOf(const QComboBox *combo)
{
    return quint8(qMax(0, combo->currentIndex()));
}

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace FormKit
