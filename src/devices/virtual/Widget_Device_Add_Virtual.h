#pragma once

#include "Widget_DialogBase.h"

class KVRealDeviceTree;
class KVVirtualDeviceTree;
class QPushButton;
class QTreeWidgetItem;

// The virtual device builder: registered real devices on the left, the virtual devices being
// edited on the right. It writes nothing: Yes hands the edited devices (a KVVirtualDeviceList)
// to the opener, which applies them; any other end discards the edits and clears the marks.
class Widget_Device_Add_Virtual : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Device_Add_Virtual(QWidget *parent = nullptr);

    KVRealDeviceTree *realTree() const { return m_pTreeRealDev; }
    KVVirtualDeviceTree *virtualTree() const { return m_pTreeVirtualDev; }
    QPushButton *importButton() const { return m_pBtnImport; }
    QPushButton *importAllButton() const { return m_pBtnImportAll; }
    QPushButton *addButton() const { return m_pBtnAdd; }
    QPushButton *modifyButton() const { return m_pBtnModify; }
    QPushButton *deleteButton() const { return m_pBtnDelete; }
    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

private slots:
    void OnImport();
    void OnImportAll();
    void OnRightTreeItemClicked(QTreeWidgetItem *item, int column);
    void OnYes();
    void OnCancel();

private:
    void setupForm();

    KVRealDeviceTree *m_pTreeRealDev = nullptr;
    KVVirtualDeviceTree *m_pTreeVirtualDev = nullptr;
    QPushButton *m_pBtnImport = nullptr;
    QPushButton *m_pBtnImportAll = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnModify = nullptr;
    QPushButton *m_pBtnDelete = nullptr;
    QPushButton *m_pBtnOk = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
