/*
 * Checks which compression settings are valid, how a deviation in percent becomes an absolute one,
 * and how methods map to their names. A table of settings drives one parameterised test, which
 * puts each row into a setting and compares the outcome with the words the row expects; the
 * percent and name checks are plain tests.
 */
#include <history/mhistorycompression.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A setting made in the test, and the words its error must hold (empty: valid).
struct SettingCase
{
    const char *name;
    MHistoryCompression::Method method;
    double deviation;
    bool percent;
    double low;
    double high;
    qint64 minimum;
    qint64 maximum;
    const char *error;
};

class CompressionSettings : public testing::TestWithParam<SettingCase>
{
};

TEST_P(CompressionSettings, AreValidOrNameTheSetting)
{
    const SettingCase &c = GetParam();
    MHistoryCompression setting;
    setting.setMethod(c.method);
    setting.setDeviation(c.deviation);
    setting.setPercent(c.percent);
    setting.setSpan(c.low, c.high);
    setting.setMinInterval(c.minimum);
    setting.setMaxInterval(c.maximum);
    // Starts with a text of its own, so that a valid setting is seen to clear the error rather
    // than just leave it alone.
    QString error = QStringLiteral("unchanged");
    const bool valid = setting.isValid(&error);
    if (*c.error == '\0') {
        EXPECT_TRUE(valid) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
    } else {
        EXPECT_FALSE(valid);
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr auto sd = MHistoryCompression::SwingingDoor;
constexpr auto db = MHistoryCompression::Deadband;

// The order of the span counts only in percent: "absolute" has the span 0 to 0 and is valid,
// "span_empty" has 5 to 5 in percent and is not. A span that is not finite is refused even without
// percent. A maximum of 0 sets no limit, so "only_min" passes with a minimum of 500. In
// "span_overflow" both ends are finite, but their difference of 3.4e308 is above the largest
// double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompressionSettings,
    testing::Values(
        SettingCase{"defaults", MHistoryCompression::None, 0, false, 0, 100, 0, 0, ""},
        SettingCase{"absolute", sd, 0.5, false, 0, 0, 1000, 60000, ""},
        SettingCase{"percent", db, 0.5, true, -10, 10, 0, 0, ""},
        SettingCase{"equal_intervals", sd, 1, false, 0, 100, 500, 500, ""},
        SettingCase{"only_min", sd, 1, false, 0, 100, 500, 0, ""},
        SettingCase{"negative", sd, -0.1, false, 0, 100, 0, 0, "deviation -0.1 is below 0"},
        SettingCase{"nan", sd, nan, false, 0, 100, 0, 0, "deviation nan is not a finite"},
        SettingCase{"infinite", db, inf, false, 0, 100, 0, 0, "deviation inf is not a finite"},
        SettingCase{"span_nan", db, 1, false, nan, 100, 0, 0, "span nan to 100"},
        SettingCase{"span_empty", db, 1, true, 5, 5, 0, 0, "span low 5 is not below span high 5"},
        SettingCase{"span_reversed", db, 1, true, 9, 1, 0, 0, "span low 9 is not below"},
        SettingCase{"span_overflow", db, 1, true, -1.7e308, 1.7e308, 0, 0,
                    "of the span -1.7e+308 to 1.7e+308 is not a finite"},
        SettingCase{"min_negative", sd, 1, false, 0, 100, -1, 0, "min interval -1 ms is below 0"},
        SettingCase{"max_negative", sd, 1, false, 0, 100, 0, -5, "max interval -5 ms is below 0"},
        SettingCase{"min_above_max", sd, 1, false, 0, 100, 2000, 1000,
                    "min interval 2000 ms is above max interval 1000 ms"}),
    [](const testing::TestParamInfo<SettingCase> &info) { return std::string(info.param.name); });

TEST(CompressionSettings, DeviationInPercentOfTheSpan)
{
    MHistoryCompression setting;
    setting.setDeviation(0.5);
    EXPECT_EQ(setting.absoluteDeviation(), 0.5);
    setting.setPercent(true);
    // 0.5 percent of the span's width, 180 - (-20) = 200, is 1.0.
    setting.setSpan(-20.0, 180.0);
    EXPECT_DOUBLE_EQ(setting.absoluteDeviation(), 1.0);
}

TEST(CompressionSettings, MethodNamesRoundTrip)
{
    for (auto method : {MHistoryCompression::None, db, sd}) {
        // Starts as another method than the one looked up, so the check below fails if nothing is
        // written.
        MHistoryCompression::Method back = method == sd ? db : sd;
        ASSERT_TRUE(
            MHistoryCompression::methodFromName(MHistoryCompression::methodName(method), &back));
        EXPECT_EQ(back, method);
    }
    EXPECT_EQ(MHistoryCompression::methodName(sd), QStringLiteral("swinging-door"));
    MHistoryCompression::Method kept = db;
    // Names must match exactly, case and hyphen included, and a name that is not known leaves the
    // target as it was.
    EXPECT_FALSE(MHistoryCompression::methodFromName(QStringLiteral("Deadband"), &kept));
    EXPECT_FALSE(MHistoryCompression::methodFromName(QStringLiteral("swinging door"), &kept));
    EXPECT_EQ(kept, db);
}

} // namespace
