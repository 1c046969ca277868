#pragma once

class Widget_local_Playback_Video;

// The selected playback window of a local playback page, which its windows read and write.
class KvLocalIndexObject
{
public:
    Widget_local_Playback_Video *m_curVideo = nullptr;
};
