#pragma once

#include <QFrame>
#include <QItemSelection>

#include <functional>

class KVUser;
class KVUsersModel;
class KvTableView;
class QLineDelegate;
class QPushButton;

// The accounts page: the accounts the logged-in user manages, with Add, Modify and Delete.
// Which buttons are enabled follows the user's type, the selection and the two-level setting.
class Widget_AccountManagement : public QFrame
{
    Q_OBJECT
public:
    // Opens the account editor for an account (null: a new one); the page's default shows the
    // editor dialog. Tests replace it.
    using EditorOpener = std::function<void(KVUser *user, QWidget *parent)>;
    // Asks whether to delete; true for Yes. The default shows the confirmation box.
    using DeleteConfirmer = std::function<bool(QWidget *parent)>;

    // The users model defaults to the registry's.
    explicit Widget_AccountManagement(QWidget *window, KVUsersModel *model = nullptr);
    ~Widget_AccountManagement() override;

    QWidget *ownerWindow() const { return m_pWindow; }

    void setEditorOpener(const EditorOpener &opener) { m_editorOpener = opener; }
    void setDeleteConfirmer(const DeleteConfirmer &confirmer) { m_deleteConfirmer = confirmer; }

    QPushButton *addButton() const { return m_pBtnAdd; }
    QPushButton *modifyButton() const { return m_pBtnModify; }
    QPushButton *deleteButton() const { return m_pBtnDelete; }
    KvTableView *table() const { return m_pTableUser; }

public slots:
    void addAccountResponse();
    void modifyAccountResponse();
    void deleteAccountResponse();
    void selectionChangedResponse(const QItemSelection &selected,
                                  const QItemSelection &deselected);
    void curuserChangeRes();

private:
    void setupForm();
    void applyUserRights();
    void applyAddRule();

    QWidget *m_pWindow = nullptr;
    KVUsersModel *m_pModel = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnModify = nullptr;
    QPushButton *m_pBtnDelete = nullptr;
    KvTableView *m_pTableUser = nullptr;
    QLineDelegate *m_pLineDelegate = nullptr;
    EditorOpener m_editorOpener;
    DeleteConfirmer m_deleteConfirmer;
};
