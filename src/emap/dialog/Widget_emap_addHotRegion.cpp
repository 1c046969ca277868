/*
 * Lists the maps as table rows and lets the name and colour cells be edited through widgets laid
 * over them. A click puts a line edit or a colour box on the cell, and what the user enters there
 * is written straight to the table's current item. When another cell becomes current, the editor
 * of the cell left behind is read once more and removed. The items therefore hold the values,
 * while the editors come and go. Yes and Cancel both end by emitting doneRequest and carry no row
 * data.
 */
#include "Widget_emap_addHotRegion.h"

#include "EmapColors.h"
#include "KVEmap.h"
#include "KVPicLable.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The colour list of a colour cell, in its own order.
constexpr int kCellColors[] = {1 /*Green*/, 6 /*White*/, 0 /*Red*/, 4 /*Yellow*/,
                               2 /*Gray*/,  5 /*Blue*/,  3 /*Black*/};
constexpr Qt::Alignment kCellAlign = Qt::AlignLeft | Qt::AlignVCenter;

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(kCellAlign);
    return item;
}
} // namespace

// Copies the list but not the maps, so the maps must stay alive for as long as maps() is used. The
// open map is held by a QPointer, which turns null if that widget is destroyed first.
Widget_emap_addHotRegion::Widget_emap_addHotRegion(KVPicLable *openMap,
                                                   const QList<KVEmap *> &maps, QWidget *parent)
    : Widget_DialogBase(nullptr, parent)
    , m_openMap(openMap)
    , m_maps(maps)
{
    setObjectName(QStringLiteral("Widget_emap_addHotRegion"));
    setWindowTitle(QStringLiteral("Form"));
    resize(480, 300);
    setFixedWidth(480);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("m_pMapsList"));
    column->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addSpacerItem(new QSpacerItem(268, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_yes = new QPushButton(QStringLiteral("Yes"), this);
    m_yes->setObjectName(QStringLiteral("m_pYes"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("m_pCancel"));
    buttons->addWidget(m_yes);
    buttons->addWidget(m_cancel);
    buttons->addSpacerItem(new QSpacerItem(18, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(buttons);
    m_yes->setText(getText(1498));
    m_cancel->setText(getText(1496));

    // A view does not take ownership of its delegate; the table as parent is what deletes it.
    m_table->setItemDelegate(new QStyledItemDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    // Keeps the delegate's own editors from opening on user input, so the widgets of
    // clickItemResponse are the way to edit a cell.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setColumnCount(3);
    const int widths[] = {150, 150, 159};
    const int headers[] = {1223, 1224, 1225};
    for (int c = 0; c < 3; ++c) {
        auto *header = cell(getText(headers[c]));
        header->setBackground(QColor(QStringLiteral("#DEDEDE")));
        if (c == 0)
            header->setCheckState(Qt::Unchecked);
        m_table->setHorizontalHeaderItem(c, header);
        m_table->setColumnWidth(c, widths[c]);
    }
    m_table->setRowCount(int(m_maps.size()));
    for (int row = 0; row < m_maps.size(); ++row) {
        // A null map still gets a row, with empty names, so that row n keeps standing for
        // m_maps.at(n).
        const QString name = m_maps.at(row) ? m_maps.at(row)->Name : QString();
        auto *check = cell(name);
        check->setCheckState(Qt::Unchecked);
        m_table->setItem(row, 0, check);
        // The region's name starts as the map's name, in an item of its own: editing it leaves the
        // map name in column 0 alone.
        m_table->setItem(row, 1, cell(name));
        // The colour cell shows the language's word; the row stores its key.
        auto *colour = cell(getText(1618));
        // Text 1618 is the Green entry in EmapColors, so this icon has to be changed together with
        // that text.
        colour->setIcon(iconNamed(QStringLiteral("green-color")));
        m_table->setItem(row, 2, colour);
    }

    connect(m_yes, &QPushButton::clicked, this, &Widget_emap_addHotRegion::yes);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_emap_addHotRegion::cancel);
    connect(m_table, &QTableWidget::itemClicked, this,
            &Widget_emap_addHotRegion::clickItemResponse);
    connect(m_table, &QTableWidget::currentItemChanged, this,
            &Widget_emap_addHotRegion::currentItemChangedResponse);
}

void Widget_emap_addHotRegion::yes()
{
    emit doneRequest(ResultAccepted, nullptr);
}

void Widget_emap_addHotRegion::cancel()
{
    emit doneRequest(ResultCancelled, nullptr);
}

// A mouse press makes the cell current before the click is reported, so currentItemChangedResponse
// has closed the former editor by now and getHotRegionName and getHotRegionColor write to the
// clicked cell.
void Widget_emap_addHotRegion::clickItemResponse(QTableWidgetItem *pItem)
{
    if (!pItem)
        return;
    const int row = pItem->row();
    if (pItem->column() == 1) {
        auto *edit = new QLineEdit;
        connect(edit, &QLineEdit::textEdited, this, &Widget_emap_addHotRegion::getHotRegionName);
        // The table takes ownership of the editor and deletes one already set on this cell.
        m_table->setCellWidget(row, 1, edit);
        edit->setText(pItem->text());
    } else if (pItem->column() == 2) {
        auto *box = new QComboBox;
        for (int index : kCellColors)
            box->addItem(iconNamed(EmapColors::iconName(index)),
                         getText(EmapColors::textId(index)));
        // Connected after the box is filled, so adding the first entry does not run the slot; the
        // cell gets that entry's word from the setText below instead.
        connect(box, &QComboBox::currentTextChanged, this,
                &Widget_emap_addHotRegion::getHotRegionColor);
        m_table->setCellWidget(row, 2, box);
        pItem->setText(box->currentText());
    }
}

void Widget_emap_addHotRegion::currentItemChangedResponse(QTableWidgetItem *current,
                                                          QTableWidgetItem *previous)
{
    // With no previous cell, as on the first selection, there is no editor to close.
    if (!previous || current == previous)
        return;
    const int row = previous->row();
    QWidget *editor = m_table->cellWidget(row, previous->column());
    if (!editor || editor->isHidden())
        return;
    if (previous->column() == 1) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            previous->setText(edit->text());
        m_table->removeCellWidget(row, 1);
    } else if (previous->column() == 2) {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // Turns the shown word back into an index to find the icon: the word for White gives 6
            // and so "white-color". An unknown word keeps the old icon.
            const int index = EmapColors::indexOf(box->currentText());
            if (index >= 0)
                previous->setIcon(iconNamed(EmapColors::iconName(index)));
            previous->setText(box->currentText());
        }
        m_table->removeCellWidget(row, 2);
    }
}

// Changes the text alone; the icon follows in currentItemChangedResponse once the cell is left.
void Widget_emap_addHotRegion::getHotRegionColor(const QString &colorName)
{
    if (QTableWidgetItem *item = m_table->currentItem())
        item->setText(colorName);
}

void Widget_emap_addHotRegion::getHotRegionName(const QString &hotRegionName)
{
    if (QTableWidgetItem *item = m_table->currentItem())
        item->setText(hotRegionName);
}
