/*
 * Turns the list of open windows into an ini file and back. Both directions walk the same nested
 * arrays: a window holds views, a view holds main views and emaps, and a main view holds streams.
 * Saving builds the whole text in a SessionIniWriter and writes it once; loading first checks what
 * lies at the path and how large it is, then reads through QSettings. The keys are spelled out
 * separately in each direction, so a change in one must be made in the other.
 */
#include "KVSessionFile.h"

#include "VexaLog.h"

#include "AppNames.h"
#include "RegularFile.h"
#include "SessionIniWriter.h"
#include "UserSettings.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

namespace {

// No real session comes near these; they keep a damaged "size" from running away.
constexpr int kMaxWindows = 64;
constexpr int kMaxViews = 64;
constexpr int kMaxMainViews = 16;
// The caps multiply down the nesting, to 64 x 64 x 16 x 256 streams, so entryPresent() is what
// ends an inflated size early. Loading applies them, saving does not.
constexpr int kMaxStreams = 256;
constexpr int kMaxEmaps = 64;
// The highest view type kept: a page of type 11 is loaded, one of type 12 is skipped. A new type
// above it needs this raised, or its pages vanish on loading.
constexpr int kMaxViewType = 11;

// The caller owns the result. It must name the same file as sessionFileName(), because
// loadUiStatus() checks that path and then reads through this object.
QSettings *openSession()
{
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, companyName(),
                         statusConfigName());
}

int readInt(const QSettings &s, const char *key)
{
    bool ok = false;
    const int v = s.value(QLatin1String(key)).toInt(&ok);
    // A missing key and a text such as "abc" both give 0, so callers cannot tell them from a
    // stored 0.
    return ok ? v : 0;
}

bool readBool(const QSettings &s, const char *key)
{
    const QVariant v = s.value(QLatin1String(key));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Values from an ini file arrive as strings, so this is the usual path: "TRUE" and "1" give
    // true, while "yes", "2" and a missing key give false.
    const QString text = v.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

// The number of entries to read: the stored size, bounded, and never beyond the last entry
// actually present.
int beginBoundedArray(QSettings &s, const char *name, int cap)
{
    // This opens the array even when the function returns 0, so the caller must still call
    // endArray(), or later keys would be looked up inside it.
    const int stored = s.beginReadArray(QLatin1String(name));
    if (stored <= 0)
        return 0;
    if (stored > cap)
        qCDebug(lcFrame) << "session file: array" << name << "claims" << stored
                         << "entries; reading"
                 << cap;
    return qMin(stored, cap);
}

bool entryPresent(QSettings &s)
{
    // Looks at the entry chosen by the last setArrayIndex(). With a size of 50 but two entries
    // stored, the calling loop stops at index 2; entries after a gap are not read either.
    return !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
}

} // namespace

QString sessionFileName()
{
    // Worked out, not opened: naming the file to the settings library reads it.
    return userIniFileFor(statusConfigName());
}

QString saveUiStatus(const QList<WindowStatus> &windows)
{
    // The ini text the settings library writes for these keys, made here in one pass: going
    // through it would read and parse the previous session first, lock the file beside it and
    // merge key by key, several times the work of a session of a few hundred cells.
    SessionIniWriter ini;
    ini.beginArray("window_status", windows.size());
    for (int w = 0; w < windows.size(); ++w) {
        const WindowStatus &win = windows.at(w);
        ini.setArrayIndex(w);
        ini.put("windowGeometry", win.geometry);
        ini.put("isFullScreen", win.isFullScreen);
        ini.put("isMaximized", win.isMaximized);
        ini.put("isCurWindow", win.isCurWindow);
        ini.put("isMainWindow", win.isMainWindow);
        ini.put("maxTabIndex", win.maxTabIndex);
        ini.beginArray("view_status", win.views.size());
        for (int v = 0; v < win.views.size(); ++v) {
            const ViewStatus &view = win.views.at(v);
            ini.setArrayIndex(v);
            ini.put("isCurView", view.isCurView);
            ini.put("viewType", view.viewType);
            ini.put("order", view.order);
            ini.put("place", view.place);
            ini.beginArray("mainview_status", view.mainViews.size());
            for (int m = 0; m < view.mainViews.size(); ++m) {
                const MainViewStatus &mv = view.mainViews.at(m);
                ini.setArrayIndex(m);
                ini.put("screenIndex", mv.screenIndex);
                ini.put("screenBeginIndex", mv.screenBeginIndex);
                ini.put("isScreenEnlarge", mv.isScreenEnlarge);
                ini.put("autoSwitchInterval", mv.autoSwitchInterval);
                ini.put("autoSwitchIndependent", mv.autoSwitchIndependent);
                ini.put("autoSwitchIsOn", mv.autoSwitchIsOn);
                ini.beginArray("stream_status", mv.streams.size());
                for (int c = 0; c < mv.streams.size(); ++c) {
                    const StreamStatus &st = mv.streams.at(c);
                    ini.setArrayIndex(c);
                    ini.put("groupChannelID", st.groupChannelID);
                    ini.put("videoIndex", st.videoIndex);
                    ini.put("isCurSelected", st.isCurSelected);
                    ini.put("isSoundOn", st.isSoundOn);
                }
                ini.endArray();
            }
            ini.endArray();
            // A sibling of mainview_status within the same view, so that array has to be closed
            // first.
            ini.beginArray("Emap_status", view.emaps.size());
            for (int e = 0; e < view.emaps.size(); ++e) {
                ini.setArrayIndex(e);
                ini.put("emapIDIndex", view.emaps.at(e).emapIDIndex);
            }
            ini.endArray();
        }
        ini.endArray();
    }
    ini.endArray();
    const QString path = sessionFileName();
    QString error;
    if (!ini.save(path, &error))
        qCWarning(lcFrame) << "session file could not be written, the one there is unchanged:"
                           << path << error;
    return error;
}

QList<WindowStatus> loadUiStatus(QString *keptAside)
{
    const QString path = sessionFileName();
    // This check and the size check must come before openSession(), since building the QSettings
    // already reads the file.
    if (isSomethingElseThanAFile(path)) {
        // A FIFO there would hold the main window's start for ever; the next save replaces it.
        qCWarning(lcFrame) << "session file is not a regular file, starting with the default "
                              "arrangement:" << path;
        return {};
    }
    // A missing file has size 0 and passes; the load then finds no windows and returns an empty
    // list.
    if (QFileInfo(path).size() > kMaxSessionFileBytes) {
        // Kept for the operator rather than overwritten by the next save.
        const QString kept = keepFileAside(path, ".too-large-");
        qCWarning(lcFrame) << "session file larger than" << kMaxSessionFileBytes
                           << "bytes, starting with the default arrangement; kept as" << kept;
        // If no new name came back, the caller gets the original path instead. The other returns
        // leave keptAside untouched, so the caller should set it beforehand.
        if (keptAside)
            *keptAside = kept.isEmpty() ? path : kept;
        return {};
    }
    QScopedPointer<QSettings> s(openSession());
    if (s->status() != QSettings::NoError) {
        qCWarning(lcFrame) << "session file unreadable, starting with the default arrangement:"
                   << s->fileName();
        return {};
    }
    QList<WindowStatus> windows;
    const int windowCount = beginBoundedArray(*s, "window_status", kMaxWindows);
    for (int w = 0; w < windowCount; ++w) {
        s->setArrayIndex(w);
        // Leaves only the loop: the endArray() after it still has to run to close this level.
        if (!entryPresent(*s))
            break;
        WindowStatus win;
        win.geometry = s->value(QStringLiteral("windowGeometry")).toRect();
        win.isFullScreen = readBool(*s, "isFullScreen");
        win.isMaximized = readBool(*s, "isMaximized");
        win.isCurWindow = readBool(*s, "isCurWindow");
        win.isMainWindow = readBool(*s, "isMainWindow");
        win.maxTabIndex = readInt(*s, "maxTabIndex");
        const int viewCount = beginBoundedArray(*s, "view_status", kMaxViews);
        for (int v = 0; v < viewCount; ++v) {
            s->setArrayIndex(v);
            if (!entryPresent(*s))
                break;
            ViewStatus view;
            view.isCurView = readBool(*s, "isCurView");
            view.viewType = readInt(*s, "viewType");
            view.order = readInt(*s, "order");
            // Not readInt(), because 0 is a valid place and must differ from none. A stored "0"
            // stays 0, while a missing key, "abc" and "-7" all become -1.
            bool placed = false;
            view.place = s->value(QStringLiteral("place")).toInt(&placed);
            if (!placed || view.place < 0)
                view.place = -1;
            const int mainCount = beginBoundedArray(*s, "mainview_status", kMaxMainViews);
            for (int m = 0; m < mainCount; ++m) {
                s->setArrayIndex(m);
                if (!entryPresent(*s))
                    break;
                MainViewStatus mv;
                mv.screenIndex = readInt(*s, "screenIndex");
                mv.screenBeginIndex = readInt(*s, "screenBeginIndex");
                // Read as a number, unlike the window flags: "1" gives 1, but "true" gives 0.
                mv.isScreenEnlarge = readInt(*s, "isScreenEnlarge");
                mv.autoSwitchInterval = readInt(*s, "autoSwitchInterval");
                mv.autoSwitchIndependent = readInt(*s, "autoSwitchIndependent");
                mv.autoSwitchIsOn = readInt(*s, "autoSwitchIsOn");
                const int streamCount = beginBoundedArray(*s, "stream_status", kMaxStreams);
                for (int c = 0; c < streamCount; ++c) {
                    s->setArrayIndex(c);
                    if (!entryPresent(*s))
                        break;
                    StreamStatus st;
                    // A 64-bit ID, which readInt() could not carry in full.
                    st.groupChannelID = s->value(QStringLiteral("groupChannelID")).toLongLong();
                    st.videoIndex = readInt(*s, "videoIndex");
                    st.isCurSelected = readInt(*s, "isCurSelected");
                    st.isSoundOn = readInt(*s, "isSoundOn");
                    mv.streams.append(st);
                }
                // setArrayIndex() acts on the innermost open array, so the streams must be closed
                // before the next main view is selected.
                s->endArray();
                view.mainViews.append(mv);
            }
            s->endArray();
            const int emapCount = beginBoundedArray(*s, "Emap_status", kMaxEmaps);
            for (int e = 0; e < emapCount; ++e) {
                s->setArrayIndex(e);
                if (!entryPresent(*s))
                    break;
                EmapStatus em;
                em.emapIDIndex = readInt(*s, "emapIDIndex");
                view.emaps.append(em);
            }
            s->endArray();
            // Tested only after the nested arrays are read and closed, so that skipping leaves
            // QSettings at the right level. A missing type reads as 0 and is kept.
            if (view.viewType < 0 || view.viewType > kMaxViewType) {
                qCDebug(lcFrame) << "session file: page of unknown kind" << view.viewType
                                 << "skipped";
                continue;
            }
            win.views.append(view);
        }
        s->endArray();
        // A window is kept even if all its views were skipped, so its view list can be empty.
        windows.append(win);
    }
    s->endArray();
    return windows;
}
