#include <alarms/malarmset.h>

#include <gtest/gtest.h>

namespace {

TEST(AlarmSet, EmptySetSavesItsRootOnly)
{
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(MAlarmSet().save(&bytes, &error)) << error.toStdString();
    EXPECT_EQ(bytes.toStdString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmSet/>\n");
}

} // namespace
