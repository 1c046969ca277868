#pragma once

#include "WindowStatus.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// A page of a restored session whose tab has not been shown yet. It stands in the window's tab
// or overflow entry under the page's object name and keeps the page's saved record, so the
// session is saved as it was restored; the real page is built the first time its tab is shown
// (or a command opens it), which puts it in the stand-in's place. A session of many pages so
// builds only what is on screen.
class KVDeferredPage : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(KVDeferredPage *stub)>;

    KVDeferredPage(const QString &objectName, const ViewStatus &view, QWidget *parent = nullptr);

    const ViewStatus &view() const { return m_view; }
    // Until it has a builder the stand-in stays as it is: its window is still being restored.
    void setBuilder(Builder builder) { m_builder = std::move(builder); }

    // The page to show for page: a stand-in with a builder builds its page once and returns
    // it (itself when the build fails); any other page is returned as it is.
    static QWidget *resolve(QWidget *page);

private:
    ViewStatus m_view;
    Builder m_builder;
    QPointer<QWidget> m_built;
};
