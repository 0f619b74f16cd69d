// The SQL reads of a kelvora-tool built without the SQL module.
#include "sqlsource.h"

namespace {

QString notBuilt()
{
    return QStringLiteral("this kelvora-tool is built without the SQL module (Qt SQL was not "
                          "found when it was configured)");
}

} // namespace

bool readSqlRows(const QString &, const QString &, MDataSet &, const std::function<void(int)> &,
                 QString &error)
{
    error = notBuilt();
    return false;
}

bool readHistoryCurves(const QString &, const QDateTime &, const QDateTime &, int, MTrendGroup &,
                       QString &error)
{
    error = notBuilt();
    return false;
}
