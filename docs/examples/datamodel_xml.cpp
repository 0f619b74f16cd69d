// A data type saved as XML that is the same in every run, loaded back, and hostile input refused.
#include <datamodel/mdatatype.h>
#include <datamodel/mxmldocument.h>

#include <QDomDocument>
#include <cstdio>

int main()
{
    MDataType type;
    type.typeName = QStringLiteral("Tank");
    type.AddStringField(QStringLiteral("Name"));

    QDomDocument doc;
    QDomElement element = doc.createElement(type.TagName());
    doc.appendChild(element);
    type.WriteXml(&element, true);

    // Attributes in the order of their names: the same objects give the same bytes every time.
    QByteArray bytes;
    QString error;
    if (!MXmlDocument::Save(doc, &bytes, &error)) {
        std::printf("cannot save: %s\n", qPrintable(error));
        return 1;
    }
    std::fputs(bytes.constData(), stdout);

    QDomDocument copy;
    if (!MXmlDocument::Load(bytes, &copy, &error)) {
        std::printf("cannot load: %s\n", qPrintable(error));
        return 1;
    }
    MDataType read;
    QDomElement root = copy.documentElement();
    read.ReadXml(&root, true);
    std::printf("read back: %s with %d field\n", qPrintable(read.typeName), read.FieldNum());

    // What a DOM parser would let pass is refused, with the place.
    const QByteArray damaged = "<DataType TypeName=\"Tank\"\n    TypeName=\"Pump\"/>";
    if (MXmlDocument::Load(damaged, &copy, &error))
        return 1;
    std::printf("refused: %s\n", qPrintable(error));
    return 0;
}
