#pragma once

#include "Widget_DialogBase.h"

class KVEmapObject;
class KvComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// A hot spot's or hot region's new name and colour. It changes nothing itself: every edit is
// offered through its two signals for a preview, and the caller stores the values on Yes.
class Widget_emap_modify_object : public Widget_DialogBase
{
    Q_OBJECT
public:
    Widget_emap_modify_object(const KVEmapObject *record, QWidget *parent = nullptr);

    // The name as it is stored: without the white space around it.
    QString nameText() const;
    // Why the name typed cannot be an object's of the type (empty when it can): the rule of
    // the device tree's names. Yes refuses such a name at its field.
    static QString nameRefusal(const QString &typed, int type);
    // The colour key of the chosen entry; the stored name unchanged while the operator has not
    // picked another colour.
    QString colorName() const;

    QLineEdit *nameEdit() const { return m_name; }
    KvComboBox *colorBox() const { return m_color; }
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *cancelButton() const { return m_cancel; }
    QListWidget *linkList() const { return m_links; }

signals:
    void textColorChange(const QString &color);
    void objectNameChange(const QString &name);

private slots:
    void yes();
    void cancel();

private:
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_linkLabel = nullptr;
    QListWidget *m_links = nullptr;
    QLabel *m_colorLabel = nullptr;
    KvComboBox *m_color = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_storedColor;
    int m_type = 0;
    bool m_colorChanged = false;
};
