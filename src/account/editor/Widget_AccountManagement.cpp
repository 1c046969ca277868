/*
 * Shows the users model in a table and opens the editor or deletes accounts for the selected rows.
 * Two things drive the buttons: the rights of the current user and the selection, with the add
 * button depending on the rights alone. A change of user or of selection recomputes them, and the
 * slots then read the selection afresh when they run. Each table index carries its KVUser in
 * internalPointer(), which is how a row becomes an account.
 */
#include "Widget_AccountManagement.h"

#include "EnterKey.h"
#include "AccountDialogs.h"
#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "KvTableView.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "QLineDelegate.h"
#include "Widget_ConfirmBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
bool currentIsAboveOperator()
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    return right && right->isAboveOperator();
}

bool currentIsSuper()
{
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    return user && user->Type == KVUser::SuperUser;
}

bool twoLevels()
{
    const KVConfig *config = Model_ServiceLocator::getConfig();
    return config && config->m_twoLevelPermission.boolValue();
}
} // namespace

Widget_AccountManagement::Widget_AccountManagement(QWidget *window, KVUsersModel *model)
    : QFrame(window),
      m_pWindow(window),
      m_pModel(model ? model : Model_ServiceLocator::getUsersModel())
{
    // Comes first because everything below uses the table and the buttons created there.
    setupForm();

    // The model is set before selectionModel() is asked for below: setModel() gives the view a new
    // selection model, and a connection to an earlier one would miss the user's selections.
    m_pTableUser->setModel(m_pModel);
    m_pTableUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableUser->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTableUser->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTableUser->horizontalHeader()->setHighlightSections(false);
    m_pTableUser->horizontalHeader()->setStretchLastSection(true);
    m_pTableUser->verticalHeader()->hide();
    m_pTableUser->verticalHeader()->setHighlightSections(false);
    m_pTableUser->verticalHeader()->setDefaultSectionSize(28);
    m_pTableUser->setShowGrid(false);
    m_pLineDelegate = new QLineDelegate(m_pTableUser);
    m_pTableUser->setItemDelegate(m_pLineDelegate);
    m_pTableUser->setColumnWidth(0, 40);

    if (m_pModel)
        connect(m_pModel, &KVUsersModel::curUserChangeSingal, this,
                &Widget_AccountManagement::curuserChangeRes);
    connect(m_pBtnAdd, &QPushButton::clicked, this, &Widget_AccountManagement::addAccountResponse);
    connect(m_pBtnModify, &QPushButton::clicked, this,
            &Widget_AccountManagement::modifyAccountResponse);
    connect(m_pBtnDelete, &QPushButton::clicked, this,
            &Widget_AccountManagement::deleteAccountResponse);
    // Without a model the view may have no selection model to connect to.
    if (QItemSelectionModel *selection = m_pTableUser->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &Widget_AccountManagement::selectionChangedResponse);
    connect(m_pTableUser, &QAbstractItemView::doubleClicked, this,
            &Widget_AccountManagement::modifyAccountResponse);

    applyUserRights();
    for (QPushButton *button : {m_pBtnAdd, m_pBtnModify, m_pBtnDelete}) {
        button->setObjectName(QStringLiteral("pushbutton"));
        button->setIconSize(QSize(18, 18));
    }
    m_pBtnAdd->setIcon(iconNamed(QStringLiteral("add")));
    m_pBtnModify->setIcon(iconNamed(QStringLiteral("modify")));
    m_pBtnDelete->setIcon(iconNamed(QStringLiteral("delete")));
    // Follows applyUserRights(), which may have enabled the delete button; nothing is selected
    // yet, so delete and modify both start disabled.
    m_pBtnDelete->setEnabled(false);
    m_pBtnModify->setEnabled(false);
    m_pBtnAdd->setText(getText(771));
    m_pBtnModify->setText(getText(767));
    m_pBtnDelete->setText(getText(768));
}

Widget_AccountManagement::~Widget_AccountManagement()
{
    // The line delegate has no Qt parent.
    m_pTableUser->setItemDelegate(nullptr);
    // The table is a child of this widget and still exists here, so it is detached from the
    // delegate before the delegate is destroyed.
    delete m_pLineDelegate;
}

void Widget_AccountManagement::setupForm()
{
    resize(400, 300);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 3);
    auto *buttons = new QHBoxLayout;
    m_pBtnAdd = new QPushButton(this);
    m_pBtnModify = new QPushButton(this);
    m_pBtnDelete = new QPushButton(this);
    EnterKey::keepOff(m_pBtnDelete);
    for (QPushButton *button : {m_pBtnAdd, m_pBtnModify, m_pBtnDelete}) {
        button->setFixedHeight(25);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    main->addLayout(buttons);
    m_pTableUser = new KvTableView(this);
    m_pTableUser->setObjectName(QStringLiteral("m_pTableUser"));
    main->addWidget(m_pTableUser);
}

void Widget_AccountManagement::applyAddRule()
{
    // With two levels only the super user may add. Someone above operator who is not the super
    // user can add with one level and loses the button with two, matching the empty type list that
    // KVAccountRules offers in that case.
    m_pBtnAdd->setEnabled(currentIsAboveOperator() && !(twoLevels() && !currentIsSuper()));
}

void Widget_AccountManagement::applyUserRights()
{
    // Looks at the rights alone, not at the selection, so a caller with nothing selected has to
    // disable the button afterwards.
    m_pBtnDelete->setEnabled(currentIsAboveOperator());
    applyAddRule();
}

void Widget_AccountManagement::curuserChangeRes()
{
    // The order counts: the rights pass may enable delete, and the two lines after it take that
    // back. Rows still selected from the previous user therefore enable nothing until the
    // selection changes again.
    applyUserRights();
    m_pBtnDelete->setEnabled(false);
    m_pBtnModify->setEnabled(false);
}

void Widget_AccountManagement::selectionChangedResponse(const QItemSelection &selected,
                                                        const QItemSelection &deselected)
{
    Q_UNUSED(selected)
    Q_UNUSED(deselected)
    const QModelIndexList rows = m_pTableUser->selectionModel()->selectedRows(0);
    const KVUser *current = Model_ServiceLocator::getCurrentUser();
    // Starts enabled and lets a single row veto. With three rows selected, one of them the current
    // user's own account, delete is disabled for all three. A missing current user or a row
    // without a user vetoes as well.
    m_pBtnDelete->setEnabled(true);
    for (const QModelIndex &index : rows) {
        const auto *user = static_cast<const KVUser *>(index.internalPointer());
        if (!currentIsAboveOperator() || !current || !user || user->ID == current->ID) {
            m_pBtnDelete->setEnabled(false);
            break;
        }
    }
    // Modify needs exactly one row but no particular right, so the own account can be opened too.
    m_pBtnModify->setEnabled(rows.size() == 1);
    // An empty selection never enters the loop, so the enabled start value has to be withdrawn
    // here.
    if (rows.isEmpty())
        m_pBtnDelete->setEnabled(false);
    applyAddRule();
}

void Widget_AccountManagement::addAccountResponse()
{
    // A null user stands for a new account. An opener that has been set replaces the real editor,
    // here and in modifyAccountResponse().
    if (m_editorOpener)
        m_editorOpener(nullptr, this);
    else
        openAccountEditor(nullptr, this);
}

void Widget_AccountManagement::modifyAccountResponse()
{
    const QModelIndexList rows = m_pTableUser->selectionModel()->selectedRows(1);
    // A double click also arrives here without passing the modify button, so the selection is
    // checked again; of several rows the first one is opened.
    if (rows.isEmpty())
        return;
    auto *user = static_cast<KVUser *>(rows.first().internalPointer());
    if (!user)
        return;
    if (m_editorOpener)
        m_editorOpener(user, this);
    else
        openAccountEditor(user, this);
}

void Widget_AccountManagement::deleteAccountResponse()
{
    const QModelIndexList rows = m_pTableUser->selectionModel()->selectedRows(0);
    if (rows.isEmpty() || !m_pModel)
        return;
    bool yes = false;
    // A confirmer that has been set answers in place of the message box.
    if (m_deleteConfirmer) {
        yes = m_deleteConfirmer(this);
    } else {
        Dialog_Base dialog(new Widget_ConfirmBox(getText(769)), getText(1633), this);
        dialog.raise();
        dialog.activateWindow();
        // Any result other than ResultConfirmed, such as closing the box, leaves the accounts
        // alone.
        yes = dialog.exec() == ResultConfirmed;
    }
    if (!yes)
        return;
    // The users are collected before the model is called, because plain indexes do not survive a
    // removal of rows. The model then gets the whole selection in one call.
    QList<KVUser *> users;
    for (const QModelIndex &index : rows) {
        if (auto *user = static_cast<KVUser *>(index.internalPointer()))
            users << user;
    }
    m_pModel->deleteUsers(users);
}
