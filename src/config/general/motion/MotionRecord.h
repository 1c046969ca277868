#pragma once

// Byte offsets of the motion record (parameter 516), shared by the page's sources.
namespace MotionRecord {

constexpr int kSensitivity = 8, kEnable = 9, kOption1476 = 10, kOption1477 = 11;
constexpr int kChannels = 12, kRecordChoice = 16, kRecordEnable = 17, kOption1475 = 18;
constexpr int kOption1472 = 19, kMask0 = 20, kRows = 52, kColumns = 53, kOutputChoice = 54;
constexpr int kOutputOption = 55, kOutputs = 56, kMask = 72, kAreaSensitivity = 108;
constexpr int kPush = 273, kChannelsHigh = 312;

} // namespace MotionRecord
