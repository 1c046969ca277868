/*
 * Holds a page's place until resolve() is asked for it, then runs the builder once and returns the
 * built page from then on.
 */
#include "KVDeferredPage.h"

KVDeferredPage::KVDeferredPage(const QString &objectName, const ViewStatus &view,
                               QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(objectName);
}

QWidget *KVDeferredPage::resolve(QWidget *page)
{
    auto *stub = qobject_cast<KVDeferredPage *>(page);
    if (!stub)
        return page;
    if (stub->m_built)
        return stub->m_built;
    if (!stub->m_builder)
        return stub;
    // Taken first: building shows the page, which asks again.
    const Builder build = std::move(stub->m_builder);
    stub->m_builder = nullptr;
    stub->m_built = build(stub);
    // If the builder gave null, the stub itself serves as the page.
    return stub->m_built ? stub->m_built.data() : stub;
}
