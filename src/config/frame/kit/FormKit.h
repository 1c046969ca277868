#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <initializer_list>

class ComboBox;
class QComboBox;
class QLabel;
class QTableWidgetItem;
class QWidget;

// Form pieces that several configuration pages build alike. Rows are 23 pixels high.
namespace FormKit {

// The label of a text id, width wide.
QLabel *fixedLabel(int textId, int width, QWidget *parent);
// A row's label (110 wide) and list (140 wide) as most pages size them.
QLabel *rowLabel(int textId, QWidget *parent);
ComboBox *rowList(QWidget *parent);

// Refills the list with the texts of the ids and selects the first.
void fillTexts(QComboBox *combo, std::initializer_list<int> ids);
// Selects the entry; an index the list does not have leaves the selection as it is.
void selectIn(QComboBox *combo, int index);
// The selected index as a record byte (0 when nothing is selected).
quint8 indexOf(const QComboBox *combo);

// A record value in a list whose entries stand for 0, 1, 2, ...: a value past them (from a
// newer device or a client of another edition) is shown as an entry "other (n)" of its own,
// so it is neither hidden nor replaced, and the entry gives it back unchanged on save.
// The entry at `position`, or `value` shown as an entry of its own ("Other") when the list has
// no such entry: the byte then goes back as received unless the operator picks one.
void showEntry(QComboBox *combo, int position, int value);
void showValue(QComboBox *combo, int value);
// The value the selected entry stands for: its position, or the value of an "other" entry
// (0 when nothing is selected).
int valueOf(const QComboBox *combo);
// The selected entry is such an "other" entry.
bool showsOtherValue(const QComboBox *combo);

// The same for a list whose entries carry their record value as item data (not their
// position): the entry of that value, or an "other (n)" entry standing for it.
void showCode(QComboBox *combo, int code);
// The record value of the selected entry (its data, or the value of an "other" entry); -1
// when nothing is selected.
int codeOf(const QComboBox *combo);

// A list whose entries the page maps to record values by rules of its own: `value` maps to
// none of them, so it is shown as an "other (n)" entry, selected, which gives it back.
void showOther(QComboBox *combo, int value);
// Takes the list's "other" entry away, if it has one (its own entries are chosen next).
void dropOther(QComboBox *combo);

// What a list offers and shows (its "other" entry included), to show it again after rules
// refilled it.
struct ListState
{
    QList<QString> texts;
    QList<QVariant> data;
    QList<QVariant> other;
    int index = -1;
};
ListState listState(const QComboBox *combo);
// The list as it was, its signals blocked.
void restoreList(QComboBox *combo, const ListState &state);
// The list offers the same entries and shows the same one.
bool sameChoice(const QComboBox *combo, const ListState &state);

// A table cell with its text centred.
QTableWidgetItem *centred(const QString &text);

} // namespace FormKit
