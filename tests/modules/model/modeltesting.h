#ifndef KELVORA_TESTS_MODELTESTING_H
#define KELVORA_TESTS_MODELTESTING_H

// A tank table for the item model's tests, and Qt's model tester reporting into the test.

#include "datamodel/mdataset.h"

#include <QAbstractItemModelTester>
#include <QStringList>
#include <memory>
#include <ostream>

// The list as gtest shows it in a failure.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{' << qPrintable(list.join(QStringLiteral(", "))) << '}';
}

namespace modeltesting {

// Columns of the tank table.
enum Column
{
    Name,
    Level,
    Pressure,
    Volume,
    Mode
};

// A data set of tank records: Name (string), Level and Pressure (int), Volume (double) and
// Mode (int with an enumeration 0 "off", 1 "on").
void makeTankType(MDataSet &set);
// Appends a record with these values and clear change flags; returns its index.
int addTank(MDataSet &set, const QString &name, int level, int pressure, double volume = 1.5,
            int mode = 0);

// Attaches Qt's model tester to `model`; the messages it gives are collected, and
// `problems()` returns them.
class Tester
{
public:
    explicit Tester(QAbstractItemModel *model);
    ~Tester();
    Tester(const Tester &) = delete;
    Tester &operator=(const Tester &) = delete;

    QStringList problems() const;

private:
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace modeltesting

#endif
