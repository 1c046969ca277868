#pragma once

extern "C" {
#include <libavutil/rational.h>
}

// Device times are microseconds; libav rescales to and from them with this time base.
constexpr AVRational kvDeviceTimeBase = {1, 1000000};
