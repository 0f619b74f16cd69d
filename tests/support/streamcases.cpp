/*
 * Turns a stream version and device kind into a test name; the device name array must keep the
 * order of Device, whose value indexes it.
 */
#include "streamcases.h"

namespace testsupport {

std::string versionAndDeviceName(const ::testing::TestParamInfo<std::tuple<int, Device>> &info)
{
    const int version = std::get<0>(info.param);
    const char *const device[] = {"Buffer", "File", "Sequential"};
    const std::string versionName =
        version == QDataStream::Qt_4_8 ? "Qt_4_8" : "Qt_" + std::to_string(version);
    return versionName + "_" + device[int(std::get<1>(info.param))];
}

} // namespace testsupport
