#ifndef KELVORA_TEST_CSVFILES_H
#define KELVORA_TEST_CSVFILES_H

#include "csvtext.h"

#include <QTemporaryDir>

class MDataSet;

// Files in a directory of their own that disappears with the object.
class CsvFiles
{
public:
    // Writes `bytes` to the file `name` and gives its path.
    QString write(const QString &name, const QByteArray &bytes) const;
    // The path of `name`, written or not.
    QString path(const QString &name) const;
    // The bytes of the file `name`.
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir dir;
};

// The line of each problem, in order.
QVector<int> linesOf(const QVector<CsvProblem> &problems);

// Adds the fields of a tank-level record to `set`: Level (double), Alarm (int), Mode (text).
void addTankFields(MDataSet &set);

#endif
