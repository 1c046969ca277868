/*
 * Stores the preview object and gives the base its adapter id, or 0 for null.
 */
#include "VideoScreen.h"

#include "QKVAdapter.h"

VideoScreen::VideoScreen(QWidget *parent)
    : Widget_Video(parent)
{
}

void VideoScreen::setHandles(void *connection, void *preview)
{
    m_preview = preview;
    Widget_Video::setHandles(connection, preview ? kvAdapterObjectId(preview) : 0);
}
