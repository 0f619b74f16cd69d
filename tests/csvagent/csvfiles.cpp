/*
 * Keeps the tests' CSV files in a temporary directory and gives data sets the fields to load them
 * into.
 */
#include "csvfiles.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <QFile>

QString CsvFiles::path(const QString &name) const
{
    return dir.filePath(name);
}

QString CsvFiles::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    // A failed open writes nothing and still returns the path. The file is closed on return, so
    // callers see all bytes.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return file.fileName();
}

QByteArray CsvFiles::read(const QString &name) const
{
    QFile file(path(name));
    // A missing file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVector<int> linesOf(const QVector<CsvProblem> &problems)
{
    QVector<int> lines;
    for (const CsvProblem &p : problems)
        lines.append(p.line);
    return lines;
}

void addTankFields(MDataSet &set)
{
    const struct
    {
        const char *name;
        // Type 0 is QMetaType::UnknownType; Mode's cells are kept as text.
        int type;
    } fields[] = {{"Level", QMetaType::Double}, {"Alarm", QMetaType::Int}, {"Mode", 0}};
    for (const auto &f : fields) {
        auto *field = new MDataFieldType;
        field->name = QString::fromLatin1(f.name);
        field->valueTypeId = f.type;
        set.DataType().AddField(field);
    }
}
