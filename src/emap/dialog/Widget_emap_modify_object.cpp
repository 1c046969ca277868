/*
 * Edits the name and colour of one hot spot or hot region. The constructor copies what it needs
 * from the record and keeps no pointer to it. Later edits go out as preview signals, and Yes
 * checks the name before it emits ResultConfirmed; nameText() and colorName() then give the values
 * to store. The colour box is filled in EmapColors order, so its index can be used there directly.
 */
#include "Widget_emap_modify_object.h"

#include "EmapColors.h"
#include "FieldHint.h"
#include "KVEmapObject.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "NameRules.h"
#include "ValueInput.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// A null record leaves the name and the link list empty and the labels at their initial text.
Widget_emap_modify_object::Widget_emap_modify_object(const KVEmapObject *record,
                                                     QWidget *parent)
    : Widget_DialogBase(nullptr, parent)
{
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(400, 300);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setVerticalSpacing(20);
    m_nameLabel = new QLabel(QStringLiteral("TextLabel"), this);
    m_nameLabel->setObjectName(QStringLiteral("m_objectNamelable"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("m_objectname_edit"));
    m_linkLabel = new QLabel(QStringLiteral("TextLabel"), this);
    m_linkLabel->setObjectName(QStringLiteral("m_linkLanle"));
    form->addRow(m_nameLabel, m_name);
    // The label gets a form row without a field, because the list it captions is the next item of
    // the column.
    form->addRow(m_linkLabel, static_cast<QWidget *>(nullptr));
    column->addLayout(form);
    m_links = new QListWidget(this);
    m_links->setObjectName(QStringLiteral("listWidget"));
    column->addWidget(m_links);
    auto *form2 = new QFormLayout;
    form2->setObjectName(QStringLiteral("formLayout_2"));
    m_colorLabel = new QLabel(QStringLiteral("TextLabel"), this);
    m_colorLabel->setObjectName(QStringLiteral("m_colorLable"));
    m_color = new KvComboBox(this);
    m_color->setObjectName(QStringLiteral("m_comboBox"));
    m_color->setMinimumWidth(50);
    m_color->setMaximumWidth(120);
    // The entries show the language's words; the row stores the key (item data).
    for (int i = 0; i < EmapColors::Count; ++i)
        m_color->addItem(iconNamed(EmapColors::iconName(i)), getText(EmapColors::textId(i)),
                         EmapColors::key(i));
    form2->addRow(m_colorLabel, m_color);
    column->addLayout(form2);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addSpacerItem(new QSpacerItem(158, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_yes = new QPushButton(QStringLiteral("Yes"), this);
    m_yes->setObjectName(QStringLiteral("pushButton"));
    m_yes->setFixedSize(75, 23);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("pushButton_2"));
    m_cancel->setMaximumSize(75, 23);
    buttons->addWidget(m_yes);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);

    if (record) {
        if (record->Type == KVEmapObject::HotSpot) {
            m_nameLabel->setText(getText(1226));
            m_linkLabel->setText(getText(1227));
            m_colorLabel->setText(getText(1228));
            m_name->setText(record->Name);
        } else if (record->Type == KVEmapObject::HotRegion) {
            m_nameLabel->setText(getText(1229));
            m_linkLabel->setText(getText(1230));
            m_colorLabel->setText(getText(1231));
            m_name->setText(record->Name);
        }
        m_type = record->Type;
        // Kept exactly as stored, even if it is a language word or unknown, so that confirming a
        // mere name change does not rewrite the colour.
        m_storedColor = record->ColorName;
        // An unknown name gives -1, which max turns into 0: the box shows Red while m_storedColor
        // still holds the original name.
        m_color->setCurrentIndex(std::max(0, EmapColors::indexOf(record->ColorName)));
        auto *item = new QListWidgetItem(record->Name, m_links);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Checked);
        item->setSizeHint(QSize(item->sizeHint().width(), 20));
    }

    // Connected after the stored colour is selected. Any earlier, a record with "Green" would move
    // the box from 0 to 1, count as the operator's choice and send a preview. The flag is never
    // reset, so picking another colour and then going back yields the key of the entry, not the
    // stored text.
    connect(m_color, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_colorChanged = true;
        emit textColorChange(EmapColors::key(index));
    });
    // textEdited reports typing but not setText, so filling in the stored name sends no preview.
    connect(m_name, &QLineEdit::textEdited, this, &Widget_emap_modify_object::objectNameChange);
    connect(m_yes, &QPushButton::clicked, this, &Widget_emap_modify_object::yes);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_emap_modify_object::cancel);
    m_yes->setText(getText(1498));
    m_cancel->setText(getText(1499));
}

// Uses the same NameRules::stored as nameRefusal, so the name handed back is the one that was
// checked.
QString Widget_emap_modify_object::nameText() const
{
    return NameRules::stored(m_name->text());
}

// Needs no dialog, so a caller can test a name by itself. Any type other than HotRegion gets the
// channel name limit.
QString Widget_emap_modify_object::nameRefusal(const QString &typed, int type)
{
    // A hot spot is named after its channel, a hot region after the map it leads to: the rule
    // of the device tree's names, with the limit of the name it stands for.
    const int limit =
        type == KVEmapObject::HotRegion ? NameRules::EmapNameLimit : NameRules::ChannelNameLimit;
    const QString name = NameRules::stored(typed);
    // Tested after the white space is stripped, so three blanks count as empty and get the text
    // for a missing name.
    if (name.isEmpty())
        return getText(NameRules::EmptyText);
    // The limit is passed twice: once to test the name and once to word the reason. yes() takes an
    // empty result as acceptance.
    return ValueInput::nameReason(NameRules::refusal(name, limit), limit);
}

QString Widget_emap_modify_object::colorName() const
{
    if (!m_colorChanged)
        return m_storedColor;
    return EmapColors::key(m_color->currentIndex());
}

void Widget_emap_modify_object::yes()
{
    // A refused name emits no doneRequest: the typed text stays, and the field gets the focus and
    // the reason as a hint.
    if (const QString why = nameRefusal(m_name->text(), m_type); !why.isEmpty()) {
        m_name->setFocus();
        FieldHint::show(m_name, why);
        return;
    }
    emit doneRequest(ResultConfirmed, nullptr);
}

void Widget_emap_modify_object::cancel()
{
    emit doneRequest(ResultCancelled, nullptr);
}
