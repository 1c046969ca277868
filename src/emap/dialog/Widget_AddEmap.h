#pragma once

#include "EmapPictureChange.h"
#include "Widget_DialogBase.h"

#include <QList>
#include <QStringList>

class KVEMapsModel;
class KVEmap;
class KVPicLable;
class QLineEdit;
class QPushButton;
class QToolButton;

// Adds maps from picture files (copied into the "E-Map" folder) or changes a map's name or
// picture. It writes nothing to the database: the grid and the page store what it hands back.
class Widget_AddEmap : public Widget_DialogBase
{
    Q_OBJECT
public:
    // The add form.
    explicit Widget_AddEmap(QWidget *parent = nullptr);
    // The modify form for the map of a thumbnail's picture.
    explicit Widget_AddEmap(KVPicLable *picLable, QWidget *parent = nullptr);
    ~Widget_AddEmap() override;

    // The maps the add form made, in order; the caller owns them from then on.
    QList<KVEmap *> takeNewEmaps();
    const QList<KVEmap *> &newEmaps() const { return m_newEmaps; }
    const QStringList &chosenFiles() const { return m_files; }
    // What the file dialog hands back: the chosen files replace the list, the path field
    // shows the first.
    void chooseFiles(const QStringList &files);
    // The model whose names a new map must not take; the registry's unless set.
    void setMapsModel(KVEMapsModel *model) { m_model = model; }
    // The picture change the modify form handed back a map for, to be finished once the map is
    // stored or dropped when it is not; the caller owns it from then on.
    EmapPictureChange takePictureChange();
    // The last input hint shown at a field, for automated runs.
    QString lastHint() const { return m_lastHint; }

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *pathEdit() const { return m_path; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *browseButton() const { return m_browse; }

private slots:
    void addEmap();
    void modifyEmap();
    void showFileDialog();
    void cancelAddEmap();

private:
    void setupForm();
    void hint(QLineEdit *field, int textId);
    void hintWords(QLineEdit *field, const QString &words);
    // Hints at the name field and true where the name is empty, NameRules refuses it or, unless
    // it is the map's own stored name (`ownName`), a map other than the one of `ownId` holds it.
    bool refusesName(const QString &name, qint64 ownId = -1, bool ownName = false);
    // Hints at the name field and true where a map other than the one of `ownId` holds it.
    bool refusesTakenName(const QString &name, qint64 ownId);

    KVPicLable *m_picLable = nullptr;
    KVEMapsModel *m_model = nullptr;
    QStringList m_files;
    QList<KVEmap *> m_newEmaps;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_path = nullptr;
    QToolButton *m_browse = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_lastHint;
    EmapPictureChange m_pictureChange;
};
