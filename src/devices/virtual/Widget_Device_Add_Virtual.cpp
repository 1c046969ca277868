/*
 * Builds a dialog with two trees and passes the operator's choices from one to the other. Both
 * trees are filled from the same list of registered devices; an import reads the left tree and
 * hands the source to the right one, which does the editing. The right tree also holds the edited
 * devices until the dialog ends: OnYes() takes them out and sends them on, OnCancel() clears the
 * marks and sends nothing.
 */
#include "Widget_Device_Add_Virtual.h"

#include "EnterKey.h"
#include "KVDevicesModel.h"
#include "KVRealDeviceTree.h"
#include "KVRegistryNotices.h"
#include "KVVirtualDeviceList.h"
#include "KVVirtualDeviceTree.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Widget_Device_Add_Virtual::Widget_Device_Add_Virtual(QWidget *parent)
    : Widget_DialogBase(parent)
{
    // Has to come first: it creates the trees and buttons used below. Without a current model both
    // trees load an empty list, and the right one then starts with one new device.
    setupForm();
    const QList<KVDevice *> registered = KVDevicesModel::current()
                                             ? KVDevicesModel::current()->devices()
                                             : QList<KVDevice *>();
    m_pTreeRealDev->load(registered);
    m_pTreeVirtualDev->load(registered);

    connect(m_pBtnAdd, &QPushButton::clicked, m_pTreeVirtualDev, &KVVirtualDeviceTree::OnAddDev);
    connect(m_pBtnModify, &QPushButton::clicked, m_pTreeVirtualDev,
            &KVVirtualDeviceTree::OnModify);
    connect(m_pBtnDelete, &QPushButton::clicked, m_pTreeVirtualDev,
            &KVVirtualDeviceTree::OnDelete);
    // Imports go through the dialog because they need both trees; the three buttons above need the
    // right one alone.
    connect(m_pBtnImport, &QPushButton::clicked, this, &Widget_Device_Add_Virtual::OnImport);
    connect(m_pBtnImportAll, &QPushButton::clicked, this,
            &Widget_Device_Add_Virtual::OnImportAll);
    connect(m_pTreeVirtualDev, &QTreeWidget::itemClicked, this,
            &Widget_Device_Add_Virtual::OnRightTreeItemClicked);
    connect(m_pBtnOk, &QPushButton::clicked, this, &Widget_Device_Add_Virtual::OnYes);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Device_Add_Virtual::OnCancel);
}

void Widget_Device_Add_Virtual::setupForm()
{
    setObjectName(QStringLiteral("Widget_Device_Add_Virtual"));
    setFixedSize(700, 500);
    auto *outer = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(getText(972), this));
    m_pTreeRealDev = new KVRealDeviceTree(this);
    left->addWidget(m_pTreeRealDev);
    columns->addLayout(left);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    m_pBtnImport = new QPushButton(getText(973), this);
    m_pBtnImportAll = new QPushButton(getText(974), this);
    middle->addWidget(m_pBtnImport);
    middle->addWidget(m_pBtnImportAll);
    middle->addStretch();
    columns->addLayout(middle);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(getText(975), this));
    auto *buttons = new QHBoxLayout;
    m_pBtnAdd = new QPushButton(iconNamed(QStringLiteral("add")), getText(1627), this);
    m_pBtnModify = new QPushButton(iconNamed(QStringLiteral("modify")), getText(1628), this);
    m_pBtnDelete = new QPushButton(iconNamed(QStringLiteral("delete")), getText(1629), this);
    EnterKey::keepOff(m_pBtnDelete);
    for (QPushButton *b : {m_pBtnAdd, m_pBtnModify, m_pBtnDelete}) {
        b->setIconSize(QSize(18, 18));
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    m_pTreeVirtualDev = new KVVirtualDeviceTree(this);
    right->addWidget(m_pTreeVirtualDev);
    columns->addLayout(right);
    outer->addLayout(columns);

    for (QPushButton *b : {m_pBtnImport, m_pBtnImportAll, m_pBtnAdd, m_pBtnModify, m_pBtnDelete})
        b->setObjectName(QStringLiteral("pushbutton"));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_pBtnOk = new QPushButton(getText(1498), this);
    m_pBtnCancel = new QPushButton(getText(1496), this);
    for (QPushButton *b : {m_pBtnOk, m_pBtnCancel}) {
        b->setMinimumWidth(75);
        bottom->addWidget(b);
    }
    outer->addLayout(bottom);
}

void Widget_Device_Add_Virtual::OnImport()
{
    QTreeWidgetItem *item = m_pTreeRealDev->currentItem();
    if (!item) {
        KVRegistryNotices::showTextId(531);
        return;
    }
    // A channel item gives its number, a device item -1 for the whole source: the item that
    // carries 3 imports just channel 3.
    const int channel = item->parent() ? item->data(0, Qt::UserRole).toInt() : -1;
    m_pTreeVirtualDev->importSource(KVRealDeviceTree::deviceOf(item), channel, true);
}

void Widget_Device_Add_Virtual::OnImportAll()
{
    const QList<KVDevice *> sources = m_pTreeRealDev->sources();
    if (sources.isEmpty())
        return;
    // The run stops at the first import that finds no target or a full device.
    bool stopped = false;
    // A source whose channels are all there already (-3) does not end the run. With results 16, -3
    // and -2 the first source's channels stay, the second is passed over and the third ends the
    // run with text 598.
    for (KVDevice *source : sources) {
        const int result = m_pTreeVirtualDev->importSource(source, -1, false);
        if (result == -1 || result == -2) {
            stopped = true;
            break;
        }
    }
    KVRegistryNotices::showTextId(stopped ? 598 : 599);
}

void Widget_Device_Add_Virtual::OnRightTreeItemClicked(QTreeWidgetItem *item, int)
{
    // OnModify() tests for the same itself, as the current item can also change without a click,
    // such as in load().
    m_pBtnModify->setEnabled(item && !item->parent());
}

void Widget_Device_Add_Virtual::OnYes()
{
    // takeDevices() runs before the signal goes out, so a receiver that destroys the dialog at
    // once does not destroy the devices with it.
    emit doneRequest(ResultAccepted, new KVVirtualDeviceList(m_pTreeVirtualDev->takeDevices()));
}

void Widget_Device_Add_Virtual::OnCancel()
{
    // The edited copies need no step here: the tree still owns them and frees them in its
    // destructor.
    m_pTreeVirtualDev->clearMarks();
    emit doneRequest(ResultType(-1), nullptr);
}
