/*
 * Puts two tables in a stack above a row of filter boxes and reaches the rest of the client
 * through the hooks in KVAlarmDockServices, testing each one before it is called. A hook that is
 * not set leaves its feature idle: a table without a model, a filter change or a click without
 * effect. A changed filter box leads through stateChanged to shownTypes, whose list goes to the
 * service, so no rows are filtered here. A click in the alarm table is traced back to the alarm
 * object of its row, and the clicked column decides whether the picture or the recording opens.
 */
#include "Widget_StatusWidget.h"

#include "Dialog_Base.h"
#include "KVAlarmDockServices.h"
#include "KVAlarmTableView.h"
#include "KvButtonItemDelegate.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "Widget_Menu_OpenPicture.h"
#include "Window_Main.h"
#include "Widget_StatusBottom.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

Widget_StatusWidget::Widget_StatusWidget(QWidget *parent)
    : QWidget(parent)
{
    m_pStack = new QStackedWidget(this);
    m_pBottom = new Widget_StatusBottom(this);
    // Made in the stack that shows them: moved there later, they would be styled twice.
    m_pAlarmTable = new KVAlarmTableView(m_pStack);
    m_pEventTable = new KVAlarmTableView(m_pStack);

    const KVAlarmDockServices &services = KVAlarmDockServices::get();
    // The model comes before the column widths below, because a header without a model has no
    // sections to resize.
    if (services.alarmTable)
        m_pAlarmTable->setModel(services.alarmTable());
    setUpTable(m_pAlarmTable);
    // A delegate set for a column takes precedence over the table-wide one from setUpTable. The
    // view does not own its delegates, so this widget is their parent.
    m_pAlarmTable->setItemDelegateForColumn(PictureColumn, new KvButtonItemDelegate(this));
    m_pAlarmTable->setColumnWidth(0, 40);
    // These narrow columns last until the first filter change, when setColumnWidth makes columns 0
    // to 5 130 px wide.
    for (int column = 1; column <= 5; ++column)
        m_pAlarmTable->setColumnWidth(column, 30);
    m_pAlarmTable->setColumnWidth(PictureColumn, 130);
    m_pAlarmTable->setColumnWidth(RecordColumn, 130);
    connect(m_pAlarmTable, &QTableView::clicked, this, &Widget_StatusWidget::clicked);

    if (services.eventTable)
        m_pEventTable->setModel(services.eventTable());
    setUpTable(m_pEventTable);
    m_pEventTable->setColumnWidth(0, 130);

    // Being children of the stack does not make the tables its pages; addWidget does, and its
    // order gives the page numbers that setCurrentIndex takes.
    m_pStack->addWidget(m_pAlarmTable);
    m_pStack->addWidget(m_pEventTable);
    m_pStack->setCurrentIndex(0);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pStack);
    m_pLayout->addWidget(m_pBottom);

    connect(m_pAlarmTable, &KVAlarmTableView::alarmInserted, this,
            &Widget_StatusWidget::alarmInserted);
    // The boxes were ticked before these connections exist, so building the widget sends no filter
    // to the service. Box 3 is left out here as it is in shownTypes.
    for (int i = 0; i < 3; ++i) {
        connect(m_pBottom->box(i), &QCheckBox::stateChanged, this,
                &Widget_StatusWidget::stateChanged);
    }
}

void Widget_StatusWidget::setUpTable(KVAlarmTableView *table)
{
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setItemDelegate(new KvItemDelegate(this));
    table->setShowGrid(false);
    // Turning sorting on sorts at once by the header's current section and order, which is why
    // both callers set the model before they call this.
    table->setSortingEnabled(true);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void Widget_StatusWidget::setCurrentIndex(int index)
{
    m_pStack->setCurrentIndex(index);
}

void Widget_StatusWidget::setColumnWidth()
{
    // Columns 6 and 7 were given 130 px in the constructor, so after this call columns 0 to 7 are
    // set to the same width.
    for (int column = 0; column <= 5; ++column)
        m_pAlarmTable->setColumnWidth(column, 130);
}

QVector<int> Widget_StatusWidget::shownTypes() const
{
    // The list follows the order of the boxes, not of the numbers: all three ticked give 0, 2, 1,
    // and with the second cleared it is 0, 1. With none ticked it is empty.
    QVector<int> types;
    if (m_pBottom->box(0)->isChecked())
        types.append(0);
    if (m_pBottom->box(1)->isChecked())
        types.append(2);
    if (m_pBottom->box(2)->isChecked())
        types.append(1);
    return types;
}

// The new state is ignored, since the whole list is read again from the boxes whichever of them
// changed.
void Widget_StatusWidget::stateChanged(int)
{
    const KVAlarmDockServices &services = KVAlarmDockServices::get();
    if (services.setShownAlarmTypes)
        services.setShownAlarmTypes(shownTypes());
    // Runs with or without the hook and replaces widths the operator has dragged in columns 0 to
    // 5.
    setColumnWidth();
}

void Widget_StatusWidget::clicked(const QModelIndex &index)
{
    if (!index.isValid() || !index.model())
        return;
    const KVAlarmDockServices &services = KVAlarmDockServices::get();
    if (!services.facts)
        return;
    // The alarm hangs on column 0, whichever cell was clicked. The lookup goes through the clicked
    // index's own model, because the row number counts only there.
    QObject *alarm =
        KVAlarmTableView::alarmOf(index.model()->index(index.row(), 0).data(
            KVAlarmTableView::AlarmRole));
    if (!alarm)
        return;
    const KVAlarmDockServices::AlarmFacts facts = services.facts(alarm);
    // An empty picture path falls through to the record test, which fails for this column, so the
    // click does nothing.
    if (index.column() == PictureColumn && !facts.picturePath.isEmpty()) {
        const QString path = QString(facts.picturePath).replace(QLatin1Char('\\'),
                                                                 QLatin1Char('/'));
        // The path with forward slashes, "D:/a/b.jpg" for "D:\a\b.jpg", is handed back before the
        // file is looked for, so this happens for a missing picture too.
        if (services.setPicturePath)
            services.setPicturePath(alarm, path);
        QFileInfo info(path);
        if (!info.exists()) {
            // The path is shown as a message of its own between two fixed texts. Without the
            // message helper the click ends silently.
            if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper()) {
                toasts->showText(getText(1187));
                toasts->showText(path);
                toasts->showText(getText(1188));
            }
            return;
        }
        auto *viewer = new Widget_Menu_OpenPicture(nullptr, nullptr);
        auto *dialog = new Dialog_Base(viewer, getText(1186), this);
        dialog->setFixedSize(800, 600);
        // Every click opens a further viewer; each goes when it is closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setPictureFile(info.absoluteFilePath());
        dialog->show();
        return;
    }
    // Unlike the picture path, the record path is passed on as stored, with no change of slashes
    // and no check here that the file exists.
    if (index.column() == RecordColumn && !facts.recordPath.isEmpty())
        Window_Main::openVideoFile(facts.recordPath,
                                  qint64(MediaFileNames::dateTimeToMicroseconds(facts.time)));
}
