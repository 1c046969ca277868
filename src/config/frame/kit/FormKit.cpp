/*
 * Builds small form widgets from text ids and lets a combo box carry a record value that none of
 * its entries covers. Such a value becomes one extra entry at the end, recognised by data under a
 * role of its own. The functions that show a value first drop an earlier extra entry, then select
 * a listed one or append a new one. Lists read by position pair showValue with valueOf, lists read
 * by item data pair showCode with codeOf.
 */
#include "FormKit.h"

#include "ComboBox.h"
#include "LanguageTable.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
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

// Clearing and adding move the current index, so slots on currentIndexChanged run during the
// refill unless the caller blocks signals.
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

// An "other" entry gives its position here, not the value it stands for; valueOf is the one that
// looks at the mark.
quint8 indexOf(const QComboBox *combo)
{
    return quint8(qMax(0, combo->currentIndex()));
}

namespace {

// Marks the entry that stands for a value outside the list.
constexpr int OtherValueRole = Qt::UserRole + 17;
constexpr int OtherTextId = 4341;

} // namespace

// Looking at the last entry is enough, because showOther appends there. If that entry was
// selected, Qt moves the selection to a neighbour, so callers select anew afterwards.
void dropOther(QComboBox *combo)
{
    const int last = combo->count() - 1;
    if (last >= 0 && combo->itemData(last, OtherValueRole).isValid())
        combo->removeItem(last);
}

void showOther(QComboBox *combo, int value)
{
    dropOther(combo);
    // Words without a place for the value are shown as they are; no words at all still show
    // the value.
    const QString other = getText(OtherTextId);
    combo->addItem(other.isEmpty() ? QString::number(value)
                   : other.contains(QLatin1String("%1")) ? other.arg(value) : other,
                   value);
    // The value is stored twice: as item data for codeOf, and under this role for valueOf. In a
    // list of three entries the value 9 sits at position 3, yet both give back 9.
    combo->setItemData(combo->count() - 1, value, OtherValueRole);
    combo->setCurrentIndex(combo->count() - 1);
}

void showEntry(QComboBox *combo, int position, int value)
{
    // Dropped before the range check: with three entries and an old "other" at position 3, a new
    // value 3 would otherwise select that stale entry.
    dropOther(combo);
    if (position >= 0 && position < combo->count()) {
        combo->setCurrentIndex(position);
        return;
    }
    showOther(combo, value);
}

void showValue(QComboBox *combo, int value)
{
    showEntry(combo, value, value);
}

void showCode(QComboBox *combo, int code)
{
    // Dropped before the search, or findData could match the data of an old "other" entry.
    dropOther(combo);
    const int position = combo->findData(code);
    if (position >= 0) {
        combo->setCurrentIndex(position);
        return;
    }
    showOther(combo, code);
}

int codeOf(const QComboBox *combo)
{
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toInt() : -1;
}

ListState listState(const QComboBox *combo)
{
    ListState state;
    for (int k = 0; k < combo->count(); ++k) {
        state.texts << combo->itemText(k);
        state.data << combo->itemData(k);
        state.other << combo->itemData(k, OtherValueRole);
    }
    state.index = combo->currentIndex();
    return state;
}

void restoreList(QComboBox *combo, const ListState &state)
{
    // Slots that refill lists must not run here; a page that keeps its own arrays beside the list
    // has to restore them itself.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (int k = 0; k < state.texts.size(); ++k) {
        combo->addItem(state.texts.at(k), state.data.at(k));
        if (state.other.at(k).isValid())
            combo->setItemData(k, state.other.at(k), OtherValueRole);
    }
    // Adding to an empty list selects its first entry, so a saved index of -1 has to be set again
    // explicitly.
    combo->setCurrentIndex(state.index);
}

// Compares the index, the count and the texts; item data and the "other" marks are not looked at.
bool sameChoice(const QComboBox *combo, const ListState &state)
{
    if (combo->currentIndex() != state.index || combo->count() != state.texts.size())
        return false;
    for (int k = 0; k < combo->count(); ++k) {
        if (combo->itemText(k) != state.texts.at(k))
            return false;
    }
    return true;
}

bool showsOtherValue(const QComboBox *combo)
{
    return combo->currentData(OtherValueRole).isValid();
}

int valueOf(const QComboBox *combo)
{
    const QVariant other = combo->currentData(OtherValueRole);
    return other.isValid() ? other.toInt() : qMax(0, combo->currentIndex());
}

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace FormKit
