#pragma once

#include "KVSdkEvent.h"

#include <atomic>
#include <memory>

// 1018 for one stream or play: while one waits for delivery no other is posted, so a slow
// receiver never sees a queue of them.
class KVFrameDrawnEvent : public KVSdkEvent
{
public:
    KVFrameDrawnEvent(void* user, std::shared_ptr<std::atomic<bool>> pending)
        : KVSdkEvent(KVSdkEvent::FrameDrawn, 0, user), m_pending(std::move(pending))
    {
    }
    ~KVFrameDrawnEvent() override { *m_pending = false; }

private:
    std::shared_ptr<std::atomic<bool>> m_pending;
};
