/*
 * Runs the form that gives a map its name and picture, either for new maps or for the one held by
 * the KVPicLable it was built with. OK checks the name and path, copies a new picture under a free
 * file name and then reports a KVEmap through doneRequest. Added maps also gather in m_newEmaps
 * until takeNewEmaps hands them over. For a changed map the picture swap waits in m_pictureChange,
 * and whoever stores the map takes it with takePictureChange to finish or drop it.
 */
#include "NameRules.h"
#include "ValueInput.h"
#include "Widget_AddEmap.h"

#include "Dialog_Base.h"
#include "EmapDialogRunner.h"
#include "EmapFiles.h"
#include "EmapPictureCopy.h"
#include "FileReadProgress.h"
#include "GuardedFileReader.h"
#include "FieldHint.h"
#include "KVEMapsModel.h"
#include "KVEmap.h"
#include "KVPicLable.h"
#include "KVRegistryNotices.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PictureReader.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int TextPictureScaledDown = 4450;
constexpr int TextPictureRefused = 5274;
constexpr int TextNotAPicture = 5273;
constexpr int TextCopyingPicture = 5279;

// For reasons that lie in the chosen file; a failed folder or copy has its own text. Both values
// go into one arg call, so a "%2" inside the path is not mistaken for the place of the reason.
void refuse(const QString &source, const QString &why)
{
    KVRegistryNotices::showText(
        getText(TextPictureRefused).arg(QDir::toNativeSeparators(source), why));
}

// Copies the picture into the E-map folder, off the window's thread under a progress window
// that can cancel it, and says what the operator must know; false when there is no copy.
bool copyAndTell(const QString &source, const QString &target, QWidget *parent)
{
    EmapPictureCopy copy(source, target);
    // The window gone during the copy, the copy is cancelled and nothing is said.
    if (!FileReadProgress::run(copy, getText(TextCopyingPicture), parent))
        return false;
    const QSize original = copy.original();
    const QSize stored = copy.stored();
    using Guard = GuardedFileReader;
    // The result may be read here because run returned true, which means the copy has ended. There
    // is no default case, so a compiler that checks enum switches can point out a result added
    // later.
    switch (copy.result()) {
    case EmapFiles::CopyResult::Cancelled:
        return false;
    case EmapFiles::CopyResult::CannotOpen:
        refuse(source, Guard::refusalText(Guard::Refusal::CannotOpen, 0));
        return false;
    case EmapFiles::CopyResult::NotAFile:
        refuse(source, Guard::refusalText(Guard::Refusal::NotAFile, 0));
        return false;
    case EmapFiles::CopyResult::FileTooLarge:
        refuse(source, Guard::refusalText(Guard::Refusal::TooLarge,
                                          EmapFiles::MaxImportFileBytes));
        return false;
    case EmapFiles::CopyResult::NotAPicture:
        refuse(source, getText(TextNotAPicture));
        return false;
    case EmapFiles::CopyResult::FolderFailed:
        KVRegistryNotices::showTextId(834);
        return false;
    case EmapFiles::CopyResult::CopyFailed:
        KVRegistryNotices::showTextId(835);
        return false;
    // This is about the decoded picture, while FileTooLarge above is about the weight of the file
    // itself.
    case EmapFiles::CopyResult::TooLarge:
        refuse(source, PictureReader::refusalText(PictureReader::Refusal::TooLarge, 0));
        return false;
    // The picture was stored, only smaller, so the operator is told both sizes and the caller goes
    // on as after a plain copy.
    case EmapFiles::CopyResult::ScaledDown:
        KVRegistryNotices::showText(getText(TextPictureScaledDown)
                                        .arg(QDir::toNativeSeparators(source))
                                        .arg(original.width())
                                        .arg(original.height())
                                        .arg(stored.width())
                                        .arg(stored.height()));
        return true;
    case EmapFiles::CopyResult::Copied:
        return true;
    }
    // Only a value outside the enum gets here, and it counts as no copy.
    return false;
}
} // namespace

Widget_AddEmap::Widget_AddEmap(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setupForm();
}

// m_picLable is set before setupForm runs, because setupForm picks the slot of the OK button by
// it.
Widget_AddEmap::Widget_AddEmap(KVPicLable *picLable, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_picLable(picLable)
{
    setupForm();
    // A label without a map leaves both fields empty, and modifyEmap then does nothing.
    if (m_picLable && m_picLable->emap()) {
        m_name->setText(m_picLable->emap()->Name);
        m_path->setText(m_picLable->emap()->Path);
    }
}

Widget_AddEmap::~Widget_AddEmap()
{
    // Maps nobody took still belong to the form. A pointer received through doneRequest from
    // addEmap therefore dies here unless takeNewEmaps was called.
    qDeleteAll(m_newEmaps);
}

void Widget_AddEmap::setupForm()
{
    setObjectName(QStringLiteral("Widget_AddEmap"));
    setFixedSize(458, 248);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    // The expanding spacers above and below keep the fields in the middle of the fixed-size form.
    vertical->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *middle = new QHBoxLayout;
    middle->setObjectName(QStringLiteral("horizontalLayout_2"));
    middle->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    auto *nameLabel = new QLabel(getText(830), this);
    nameLabel->setObjectName(QStringLiteral("label"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("lineEdit"));
    form->addRow(nameLabel, m_name);
    auto *pathLabel = new QLabel(getText(829), this);
    pathLabel->setObjectName(QStringLiteral("label_2"));
    auto *pathRow = new QHBoxLayout;
    pathRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("m_pEmapPath"));
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("toolButton"));
    m_browse->setText(getText(836));
    pathRow->addWidget(m_path);
    pathRow->addWidget(m_browse);
    form->addRow(pathLabel, pathRow);
    middle->addLayout(form);
    middle->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addLayout(middle);
    vertical->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_3"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(getText(1498), this);
    m_ok->setObjectName(QStringLiteral("m_pAddEmap"));
    m_ok->setFixedSize(75, 25);
    m_cancel = new QPushButton(getText(1496), this);
    m_cancel->setObjectName(QStringLiteral("m_pCancel"));
    m_cancel->setFixedSize(75, 25);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    vertical->addLayout(bottom);

    // The choice between adding and modifying is made once, here, and holds for the life of the
    // form.
    if (m_picLable)
        connect(m_ok, &QPushButton::clicked, this, &Widget_AddEmap::modifyEmap);
    else
        connect(m_ok, &QPushButton::clicked, this, &Widget_AddEmap::addEmap);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_AddEmap::cancelAddEmap);
    connect(m_browse, &QToolButton::clicked, this, &Widget_AddEmap::showFileDialog);
}

// Ownership passes to the caller. The swap leaves m_newEmaps empty, so the destructor deletes none
// of these maps and a second call returns an empty list.
QList<KVEmap *> Widget_AddEmap::takeNewEmaps()
{
    QList<KVEmap *> out;
    out.swap(m_newEmaps);
    return out;
}

// The path field shows only the first file. addEmap compares the field with that first entry to
// tell whether the whole choice still stands.
void Widget_AddEmap::chooseFiles(const QStringList &files)
{
    m_files = files;
    if (!m_files.isEmpty())
        m_path->setText(m_files.first());
}

void Widget_AddEmap::hint(QLineEdit *field, int textId)
{
    hintWords(field, getText(textId));
}

void Widget_AddEmap::hintWords(QLineEdit *field, const QString &words)
{
    field->setFocus();
    m_lastHint = words;
    FieldHint::show(field, m_lastHint);
}

// True means the name was refused and the operator has been told why. The checks stop at the first
// failure, so one hint is shown at a time; ownName skips only the search for another map of that
// name.
bool Widget_AddEmap::refusesName(const QString &name, qint64 ownId, bool ownName)
{
    if (name.isEmpty()) {
        hint(m_name, 832);
        return true;
    }
    // The name's own limit and rule, said as such: never the picture's copy failing on a file
    // name the system cannot hold.
    if (const int bad = NameRules::refusal(name, NameRules::EmapNameLimit)) {
        hintWords(m_name, ValueInput::nameReason(bad, NameRules::EmapNameLimit));
        return true;
    }
    return !ownName && refusesTakenName(name, ownId);
}

bool Widget_AddEmap::refusesTakenName(const QString &name, qint64 ownId)
{
    // Said here, before any picture is copied or given up; the model refuses it again at the
    // store every door goes through.
    const KVEMapsModel *model = m_model ? m_model : Model_ServiceLocator::getEMapsModel();
    // With no model there are no names to compare with, so the name passes here.
    if (!model || !model->containsEmapName(name, ownId))
        return false;
    hint(m_name, 831);
    return true;
}

void Widget_AddEmap::cancelAddEmap()
{
    // A cancel carries no map, so a receiver must look at the result before it uses the pointer.
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_AddEmap::showFileDialog()
{
    auto *chooser = new QFileDialog;
    chooser->setFileMode(QFileDialog::ExistingFiles);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    // The chooser is placed inside a Dialog_Base and given an item delegate, and both need Qt's
    // own widget dialog rather than the platform's.
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    // The filter only narrows what is listed; copyPicture decides by the file's bytes whether it
    // is a picture.
    chooser->setNameFilter(QStringLiteral("*.jpg *.jpeg *.png"));
    chooser->setItemDelegate(new KvItemDelegate(chooser));
    {
        Dialog_Base dialog(chooser, getText(828));
        // The selection is read while the dialog around the chooser still exists. Any other result
        // leaves the earlier files and path as they were.
        if (EmapDialogRunner::run(&dialog) == 1)
            chooseFiles(chooser->selectedFiles());
    }
}

// Adds one map for each chosen file and reports each as soon as its picture is copied. A failure
// stops the loop, but maps already reported stay added.
void Widget_AddEmap::addEmap()
{
    const QString name = NameRules::stored(m_name->text());
    if (refusesName(name))
        return;
    if (m_path->text().isEmpty()) {
        hint(m_path, 833);
        return;
    }
    // The path field is editable: a path typed there (or a chosen one edited) is the one
    // picture, where it used to be ignored without a word.
    if (m_files.isEmpty() || m_files.first() != m_path->text())
        m_files = QStringList{m_path->text()};
    const bool several = m_files.size() > 1;
    // Three files under the name "Hall" become "Hall(0)", "Hall(1)" and "Hall(2)"; a single file
    // keeps plain "Hall".
    const auto nameOf = [&](int i) {
        return several ? name + QStringLiteral("(%1)").arg(i) : name;
    };
    // Each numbered name is a map's name as well: within the limit (the typed name has the room
    // the numbers leave, said as its own limit) and none another map holds; nothing is copied
    // otherwise.
    if (several) {
        // The last index has the most digits, so its suffix is the longest. With 12 files it is
        // "(11)", 4 characters, and the typed name may use the limit less 4.
        const QString widest = QStringLiteral("(%1)").arg(m_files.size() - 1);
        const int room = NameRules::EmapNameLimit - int(widest.size());
        if (const int bad = NameRules::refusal(name, room)) {
            hintWords(m_name, ValueInput::nameReason(bad, room));
            return;
        }
        // All names are tried before the first copy, so a clash on the last one cannot leave half
        // of the maps added.
        for (int i = 0; i < m_files.size(); ++i) {
            if (refusesTakenName(nameOf(i), -1))
                return;
        }
    }
    for (int i = 0; i < m_files.size(); ++i) {
        const QString &source = m_files.at(i);
        const QString mapName = nameOf(i);
        // The free path is sought anew in each round, when the previous copy is already on disk,
        // so two maps whose names give the same file name still get separate files.
        const QString target =
            EmapFiles::freePath(EmapFiles::fileNameFor(mapName, QFileInfo(source).suffix()));
        // False can also mean that the window went away during the copy, so nothing of the form is
        // touched after it.
        if (!copyAndTell(source, target, this))
            return;
        auto *emap = new KVEmap(mapName, target);
        // The map is in the list before the signal goes out, so a receiver that calls takeNewEmaps
        // at once finds it there.
        m_newEmaps.append(emap);
        emit doneRequest(ResultAccepted, emap);
    }
}

// Reports a changed copy of the held map and leaves the held one as it is, so a refused store has
// nothing to undo.
void Widget_AddEmap::modifyEmap()
{
    if (!m_picLable || !m_picLable->emap())
        return;
    const KVEmap *held = m_picLable->emap();
    const QString name = NameRules::stored(m_name->text());
    // A map that keeps its name keeps it even where an earlier version let another map take
    // the same: only a changed name must be free.
    if (refusesName(name, held->ID, NameRules::sameName(name, held->Name)))
        return;
    const QString path = m_path->text();
    if (path.isEmpty()) {
        KVRegistryNotices::showTextId(827);
        return;
    }
    // A path under the settings directory starts no copy: only the name changes, and the map keeps
    // the Path it had.
    if (path.startsWith(EmapFiles::settingsDir())) {
        // This copy is not entered in m_newEmaps, so the form never deletes it; it is the
        // receiver's.
        auto *copy = new KVEmap(*held);
        copy->Name = name;
        emit doneRequest(ResultAccepted, copy);
        return;
    }
    const QString fileName = EmapFiles::fileNameFor(name, QFileInfo(path).suffix());
    const QString wanted = EmapFiles::folder() + fileName;
    // Both paths are made absolute and cleaned, so two spellings of one file compare equal. For a
    // map "Hall" stored as Hall.png, a new PNG wants the same name: it is copied to "Hall
    // (1).png", and the map keeps the path Hall.png. A new JPG wants Hall.jpg, which differs, so
    // the map is stored with the path of the copy.
    const bool replacesFormer = QDir::cleanPath(QFileInfo(wanted).absoluteFilePath())
                                == QDir::cleanPath(QFileInfo(held->Path).absoluteFilePath());
    // The new copy goes to a free name, and the former picture stays as it is until the change
    // is stored: a store that fails leaves the map its picture.
    const QString target = EmapFiles::freePath(fileName);
    if (!copyAndTell(path, target, this))
        return;
    // A change from an earlier OK that nobody took still has its copy in the folder, which goes
    // before the new change takes its place. On an empty change this does nothing.
    m_pictureChange.drop();
    // Built right after the copy, because the constructor notes the identity of the file then at
    // target, and later removal or replacement relies on it.
    m_pictureChange = EmapPictureChange(held->Path, target, replacesFormer);
    auto *copy = new KVEmap(*held);
    copy->Name = name;
    copy->Path = m_pictureChange.storedPath();
    emit doneRequest(ResultAccepted, copy);
}

// The caller must call finish() or drop() on what it gets. The form is left with an empty change,
// so its next drop() cannot remove a copy the caller now answers for.
EmapPictureChange Widget_AddEmap::takePictureChange()
{
    return std::exchange(m_pictureChange, EmapPictureChange());
}
