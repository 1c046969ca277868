/*
 * Synthesises mouse and drag input, and rebuilds before each test the state the editor works on.
 * init() goes from the bottom up: empty database, seeded rows, login, models that load those rows,
 * then canvas and tree; cleanup() takes the views down first and the models last. One connection
 * made in initTestCase() gathers the notices in m_toasts, and toastIds() turns known texts back
 * into ids. Pointers got from labelOf() and channel() hold for the running test only.
 */
#pragma once

// The map editor's and the E-map tab's tests share this: a fresh database with one group device
// of two channels, the running client's models, a canvas and a channel tree for each test.

#include "../EmapTestEnv.h"
#include "DatabaseFaults.h"

#include "Dialog_Base.h"
#include "EmapAlarm.h"
#include "EmapDialogRunner.h"
#include "EmapDrag.h"
#include "EmapFiles.h"
#include "EmapThumbnailCache.h"
#include "KVEMapsModel.h"
#include "KVEditEmapWidget.h"
#include "KVEmap.h"
#include "KVEmapForwordAndBackup.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVEmapPreview.h"
#include "KVEmapShowWidget.h"
#include "KVEmapTreeView.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPicLable.h"
#include "KVPreviewVideoForEmap.h"
#include "KVRegistryNotices.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"
#include "Widget_AddEmap.h"
#include "Widget_ConfirmBox.h"
#include "Widget_emap_Object.h"
#include "Widget_emap_addHotRegion.h"
#include "Widget_emap_modify_object.h"
#include "Widget_emap_movePanel.h"
#include "widget_Emap.h"
#include "widget_emap_thumbnails_preview.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <thread>

#include <sys/stat.h>

namespace EmapEditorInput {
inline void editorMouse(QWidget *w, QEvent::Type type, QPoint pos,
                 Qt::MouseButton button = Qt::LeftButton)
{
    // Qt's buttons() leaves out the button just released, so a release carries none as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Sends a drag of the channel onto the canvas at p; true when the drop was accepted.
inline bool drop(KVEditEmapWidget *canvas, qint64 channelId, QObject *source, QPoint p)
{
    std::unique_ptr<QMimeData> data(EmapDrag::make(channelId, source));
    QDragEnterEvent enter(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &enter);
    // Qt sends no drop to a widget that refused the enter, so neither does this.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(p), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &dropped);
    return dropped.isAccepted();
}
} // namespace EmapEditorInput

// The hooks are protected slots: QTest runs private slots as tests, but finds these by name in a
// derived class. A class with its own initTestCase() has to call this one.
class EmapEditorFixture : public QObject
{
    Q_OBJECT

protected slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    QString picture(const QString &name, QSize size, QColor colour = Qt::darkCyan);
    KVEmap *storedMap(const QString &name, QSize size);
    KVPicLable *labelOf(KVEmap *emap);
    QStringList toastIds() const;
    KVGroupChannel *channel(int i) const;

    QTemporaryDir m_sources;
    QStringList m_toasts;
    std::unique_ptr<Model_ServiceLocator> m_registry;
    std::unique_ptr<KVEditEmapWidget> m_canvas;
    std::unique_ptr<KVEmapTreeView> m_tree;
    QList<KVPicLable *> m_labels;
};

inline void EmapEditorFixture::initTestCase()
{
    QVERIFY(m_sources.isValid());
    // Connected once for the whole run; done in init(), each further test would record every
    // notice once more.
    connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, this,
            [this](const QString &text) { m_toasts << text; });
}

inline void EmapEditorFixture::init()
{
    QVERIFY(ModelTestEnv::freshDatabase());
    QDir(EmapFiles::folder()).removeRecursively();
    // The rows must exist before initModels(), which loads them: channels "Door 0" and "Door 1".
    EmapTestEnv::seedTree(QStringLiteral("nvr"), 1, 2, QStringLiteral("Door"));
    EmapTestEnv::login(KVUser::SuperUser);
    m_registry = std::make_unique<Model_ServiceLocator>();
    m_registry->initBaseModels();
    m_registry->initModels();
    EmapTestEnv::login(KVUser::SuperUser);
    // Notices raised while the models came up do not count for the test.
    m_toasts.clear();
    m_canvas = std::make_unique<KVEditEmapWidget>();
    m_canvas->resize(400, 300);
    m_tree = std::make_unique<KVEmapTreeView>();
}

inline void EmapEditorFixture::cleanup()
{
    // The runner often captures locals of the finished test by reference, so it goes before
    // anything else is torn down.
    EmapDialogRunner::setRunner(nullptr);
    m_canvas.reset();
    m_tree.reset();
    qDeleteAll(m_labels);
    m_labels.clear();
    m_registry.reset();
}

inline QString EmapEditorFixture::picture(const QString &name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_sources.filePath(name);
    image.save(path);
    return path;
}

inline KVEmap *EmapEditorFixture::storedMap(const QString &name, QSize size)
{
    auto *emap = new KVEmap(name, picture(name + QStringLiteral(".png"), size));
    // Null when the model refuses the map, so a test that uses the result has to check it.
    return Model_ServiceLocator::getEMapsModel()->addEmap(emap) ? emap : nullptr;
}

inline KVPicLable *EmapEditorFixture::labelOf(KVEmap *emap)
{
    auto *label = new KVPicLable(emap);
    m_labels.append(label);
    return label;
}

inline QStringList EmapEditorFixture::toastIds() const
{
    QStringList ids;
    for (const QString &t : m_toasts) {
        // A text outside this list adds nothing, so an empty result does not prove that no notice
        // was shown; such tests search m_toasts itself.
        for (int id : {454, 460, 462, 463, 465, 466, 835, 1371, 1376, 1377, 1482}) {
            if (t == getText(id))
                ids << QString::number(id);
        }
    }
    return ids;
}

inline KVGroupChannel *EmapEditorFixture::channel(int i) const
{
    // Only 0 and 1 are valid, as init() seeds one group with one device of two channels.
    return Model_ServiceLocator::getGroupsModel()->groups().at(0)->groupDevices().at(0)
        ->groupChannels().at(i);
}
