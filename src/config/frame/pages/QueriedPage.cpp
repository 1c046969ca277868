#include "QueriedPage.h"

#include "PageChannels.h"

int QueriedPage::queryParam()
{
    return query(false);
}

int QueriedPage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0)
        PageChannels::postModified(this);
    return result;
}
