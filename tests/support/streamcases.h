#ifndef KELVORA_TESTS_STREAMCASES_H
#define KELVORA_TESTS_STREAMCASES_H

#include "streambytes.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace testsupport {

// A case run at each stream version, off each kind of device: its reads go through `read`.
class VersionAndDeviceTest : public ::testing::TestWithParam<std::tuple<int, Device>>
{
protected:
    int version() const { return std::get<0>(GetParam()); }
    QDataStream::Status read(const QByteArray &bytes,
                             const std::function<void(QDataStream *)> &reader,
                             bool *atEnd = nullptr) const
    {
        return readBytes(bytes, version(), reader, atEnd, std::get<1>(GetParam()));
    }
};

// Every stream version with every kind of device, for INSTANTIATE_TEST_SUITE_P.
inline auto versionsAndDevices()
{
    return ::testing::Combine(::testing::ValuesIn(streamVersions), ::testing::ValuesIn(devices));
}

// Test names for cases run at a stream version off a kind of device, e.g. "Qt_4_8_File".
std::string versionAndDeviceName(const ::testing::TestParamInfo<std::tuple<int, Device>> &info);

} // namespace testsupport

#endif
