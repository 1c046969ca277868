#pragma once

#include "Widget_Video.h"

// The live pane's surface: a video surface that also keeps the adapter's preview object, whose
// second word is the player handle.
class VideoScreen : public Widget_Video
{
    Q_OBJECT
public:
    explicit VideoScreen(QWidget *parent = nullptr);

    void setHandles(void *connection, void *preview);
    void *previewHandle() const { return m_preview; }

private:
    void *m_preview = nullptr;
};
