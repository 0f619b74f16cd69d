#include "datamodel/mxmldocument.h"

#include "internal/printabletext_p.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QMap>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using kelvora::internal::printable;

// Narrower than QChar::isSpace, which also accepts characters such as U+00A0; text made of those
// is content and has to survive loading.
bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// True for an empty string as well, so flushText makes no node when no text was gathered.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), isXmlSpace);
}

// The gaps between the ranges shut out surrogates (D800 to DFFF), U+FFFE, U+FFFF and the control
// characters below 0x20 other than tab, line feed and carriage return.
bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Finds the first code point of `text` that XML 1.0 cannot carry; an unpaired surrogate
// counts as itself.
bool findForeignChar(const QString &text, uint *code)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        *code = c.unicode();
        // The `++i` consumes the low half, so a pair is judged once as a whole: D83D DE00 becomes
        // 1F600, which is allowed. `code` is overwritten on each pass and means something only
        // when the result is true.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            *code = QChar::surrogateToUcs4(c, text.at(++i));
        else if (c.isSurrogate() || !isXmlChar(*code))
            return true;
    }
    return false;
}

// Pads to at least four hexadecimal digits: 0x1B gives U+001B, 0x1F600 gives U+1F600.
QString codePoint(uint code)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

// "Attribute 'x' redefined." as "attribute 'x' redefined", to follow a place.
QString asClause(QString message)
{
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    // Tested after the chop, because a message of a single full stop is empty by now and has no
    // first character.
    if (!message.isEmpty())
        message[0] = message.at(0).toLower();
    return printable(message);
}

// Finds the first start tag of more than MaxAttributes attributes in the markup, by its
// bytes: the stream reader reads a whole tag before it hands it over, and compares each of
// its attributes' names with all before it. Comments, CDATA sections, processing instructions
// and quoted values are passed over; declarations and end tags are skipped to their '>'.
class CrowdedTagFinder
{
public:
    explicit CrowdedTagFinder(const QByteArray &bytes) : p(bytes.constData()), n(bytes.size()) {}

    // The offset of the tag's '<', or -1 when every tag is within the limit.
    qsizetype find()
    {
        qsizetype i = 0;
        while ((i = next('<', i)) < n) {
            if (at(i, "<!--"))
                i = after(i + 4, "-->");
            else if (at(i, "<![CDATA["))
                i = after(i + 9, "]]>");
            else if (at(i, "<?"))
                i = after(i + 2, "?>");
            else if (at(i, "<!") || at(i, "</"))
                i = endOfTag(i + 2, nullptr);
            else {
                bool crowded = false;
                const qsizetype end = endOfTag(i + 1, &crowded);
                if (crowded)
                    return i;
                i = end;
            }
        }
        return -1;
    }

private:
    qsizetype next(char c, qsizetype from) const
    {
        const void *found = from < n ? std::memchr(p + from, c, size_t(n - from)) : nullptr;
        return found ? static_cast<const char *>(found) - p : n;
    }

    bool at(qsizetype i, const char *text) const
    {
        const qsizetype len = qsizetype(std::strlen(text));
        return n - i >= len && std::memcmp(p + i, text, size_t(len)) == 0;
    }

    // Just after the next `text` from `from`, or the end.
    qsizetype after(qsizetype from, const char *text) const
    {
        for (qsizetype i = next(text[0], from); i < n; i = next(text[0], i + 1)) {
            if (at(i, text))
                return i + qsizetype(std::strlen(text));
        }
        return n;
    }

    // Just after the '>' that ends a tag, outside quotes; counts the '=' of its attributes
    // when `crowded` is given, and sets it once they are more than the limit.
    qsizetype endOfTag(qsizetype from, bool *crowded) const
    {
        char quote = 0;
        int attributes = 0;
        for (qsizetype i = from; i < n; ++i) {
            const char c = p[i];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i + 1;
            } else if (c == '=' && crowded && ++attributes > MXmlDocument::MaxAttributes) {
                *crowded = true;
                return i;
            }
        }
        return n;
    }

    const char *const p;
    const qsizetype n;
};

// Builds the tree of one document from the token stream, keeping the text of adjacent
// character tokens together as the DOM parser does. A start tag of too many attributes is
// not handed to the reader: it reads the bytes before it, so that an error before the tag is
// reported as it stands, and stops where the tag begins.
class TreeBuilder
{
public:
    TreeBuilder(const QByteArray &bytes, QDomDocument &doc, const MXmlDocument::ElementSink &sink)
        : bytes(bytes), crowded(CrowdedTagFinder(bytes).find()),
          reader(crowded < 0 ? bytes : bytes.left(int(crowded))), doc(doc), sink(sink)
    {
        reader.setNamespaceProcessing(false);
    }

    bool run(QString &error)
    {
        parent = doc;
        while (!reader.atEnd() && problem.isEmpty())
            take(reader.readNext());
        if (problem.isEmpty() && crowded >= 0 &&
            (!reader.hasError() || reader.error() == QXmlStreamReader::PrematureEndOfDocumentError))
            problem = QStringLiteral("an element holds more than %1 attributes")
                          .arg(MXmlDocument::MaxAttributes);
        if (problem.isEmpty() && reader.hasError())
            problem = readerProblem();
        if (problem.isEmpty())
            return true;
        error = QStringLiteral("line %1, column %2: %3")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(problem);
        return false;
    }

private:
    // The reader names a character it does not allow by quoting it raw (empty for a control
    // character); the character is the last one it read.
    QString readerProblem() const
    {
        const QString said = asClause(reader.errorString());
        // The prefix is in lower case because asClause has already lowered the first letter of the
        // reader's message.
        if (!said.startsWith(QLatin1String("unexpected '")))
            return said;
        const qint64 at = reader.characterOffset() - 1;
        const QString decoded = QString::fromUtf8(bytes);
        // A surrogate is left out because isXmlChar rejects it on its own, even as half of a valid
        // pair. In that case, or when the character found is allowed, the reader's own message
        // stands.
        if (at >= 0 && at < decoded.size() && !decoded.at(int(at)).isSurrogate() &&
            !isXmlChar(decoded.at(int(at)).unicode()))
            return QStringLiteral("character %1 is not allowed in XML")
                .arg(codePoint(decoded.at(int(at)).unicode()));
        return said;
    }

    void take(QXmlStreamReader::TokenType token)
    {
        if (token != QXmlStreamReader::Characters || reader.isCDATA())
            flushText();
        switch (token) {
        case QXmlStreamReader::StartDocument:
            addDeclaration();
            break;
        case QXmlStreamReader::DTD:
            problem = reader.entityDeclarations().isEmpty()
                          ? QStringLiteral("a document type declaration is not accepted")
                          : QStringLiteral("entity declarations are not accepted");
            break;
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                append(doc.createCDATASection(reader.text().toString()));
            else
                text += reader.text();
            break;
        case QXmlStreamReader::Comment:
            append(doc.createComment(reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            append(doc.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                   reader.processingInstructionData().toString()));
            break;
        case QXmlStreamReader::EntityReference:
            problem =
                QStringLiteral("entity '%1' not declared").arg(printable(reader.name().toString()));
            break;
        default:
            break;
        }
    }

    // The declaration as the DOM parser keeps it: a processing instruction "xml" whose data
    // lists the pseudo-attributes in single quotes.
    void addDeclaration()
    {
        const QString version = reader.documentVersion().toString();
        if (version.isEmpty())
            return;
        QString data = QStringLiteral("version='%1'").arg(version);
        const QString encoding = reader.documentEncoding().toString();
        if (!encoding.isEmpty())
            data += QStringLiteral(" encoding='%1'").arg(encoding);
        if (reader.isStandaloneDocument())
            data += QStringLiteral(" standalone='yes'");
        else if (bytes.left(bytes.indexOf("?>")).contains("standalone"))
            data += QStringLiteral(" standalone='no'");
        append(doc.createProcessingInstruction(QStringLiteral("xml"), data));
    }

    // Counts `n` more nodes in the tree; false, with the problem noted, once the tree would
    // hold more than the limit.
    bool count(qsizetype n)
    {
        held += n;
        if (held <= MXmlDocument::MaxNodes)
            return true;
        problem = QStringLiteral("the document holds more than %1 nodes (elements, attributes, "
                                 "texts, comments and processing instructions)")
                      .arg(MXmlDocument::MaxNodes);
        return false;
    }

    // A node that is no element, in the open element's subtree.
    void append(const QDomNode &node)
    {
        if (!count(1))
            return;
        if (!open.empty())
            ++open.back();
        parent.appendChild(node);
    }

    void startElement()
    {
        if (++depth > MXmlDocument::MaxDepth) {
            problem =
                QStringLiteral("elements nested deeper than %1 levels").arg(MXmlDocument::MaxDepth);
            return;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        const qsizetype nodes =
            1 + attributes.size() + (attributes.isEmpty() ? 0 : MXmlDocument::AttributeTableNodes);
        if (!count(nodes))
            return;
        // The element's subtree is counted into its parent's when it ends, unless the sink
        // takes it.
        open.push_back(nodes);
        QDomElement e = doc.createElement(reader.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : attributes)
            e.setAttribute(a.qualifiedName().toString(), a.value().toString());
        parent.appendChild(e);
        parent = e;
    }

    void endElement()
    {
        const QDomNode done = parent;
        parent = parent.parentNode();
        --depth;
        const qsizetype nodes = open.back();
        open.pop_back();
        if (sink && sink(done.toElement())) {
            parent.removeChild(done);
            held -= nodes;
        } else if (!open.empty()) {
            open.back() += nodes;
        }
    }

    // Text that holds only whitespace is layout and makes no node.
    void flushText()
    {
        if (!isBlank(text) && parent.isElement())
            append(doc.createTextNode(text));
        text.clear();
    }

    const QByteArray &bytes;
    const qsizetype crowded;
    QXmlStreamReader reader;
    QDomDocument &doc;
    const MXmlDocument::ElementSink &sink;
    QDomNode parent;
    QString text;
    QString problem;
    int depth = 0;
    // The nodes in the tree, and for each open element those of its subtree.
    qsizetype held = 0;
    std::vector<qsizetype> open;
};

// Escapes text as QDomDocument::toByteArray does: quotes in attributes, line ends and tabs
// of attribute values as character references, carriage returns of text likewise.
QString escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('"') && attribute)
            out += QLatin1String("&quot;");
        else if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('>') && i >= 2 && text.at(i - 1) == QLatin1Char(']') &&
                 text.at(i - 2) == QLatin1Char(']'))
            out += QLatin1String("&gt;");
        else if (attribute && (c == QLatin1Char('\n') || c == QLatin1Char('\t')))
            out += QStringLiteral("&#x%1;").arg(c.unicode(), 0, 16);
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("&#xd;");
        else
            out += c;
    }
    return out;
}

// Writes a tree in the layout of QDomDocument::toByteArray, walking it without recursion.
class TreeWriter
{
public:
    explicit TreeWriter(int indent) : indent(indent) {}

    // For an element `a` holding an empty `b`, with indent 1: `a` opens at depth 0, the walk steps
    // down and writes `b` at depth 1 after one space, then climbs back and closes `a` at depth 0.
    bool write(const QDomDocument &doc, QString &error)
    {
        if (!doc.doctype().name().isEmpty())
            return fail(QStringLiteral("a document type declaration cannot be saved"), error);
        QDomNode n = doc.firstChild();
        int depth = 0;
        while (!n.isNull() && problem.isEmpty()) {
            open(n, depth);
            if (n.isElement() && n.hasChildNodes()) {
                n = n.firstChild();
                ++depth;
                continue;
            }
            // Closes the ancestors whose last child has just been written, possibly several in a
            // row. The depth test stops the climb at the top level, before it reaches the document
            // node.
            while (n.nextSibling().isNull() && depth > 0) {
                n = n.parentNode();
                close(n.toElement(), --depth);
            }
            n = n.nextSibling();
        }
        return problem.isEmpty() || fail(problem, error);
    }

    QString out;

private:
    bool fail(const QString &message, QString &error)
    {
        error = message;
        // Drops what was written so far, which is how Save comes to return empty bytes on failure.
        out.clear();
        return false;
    }

    void writeIndent(int depth)
    {
        out += QString(indent < 1 ? 0 : depth * indent, QLatin1Char(' '));
    }

    void endLine(const QDomNode &n)
    {
        // A line end added beside a text node would become part of that text on the next load, so
        // none is written there.
        if (!n.nextSibling().isText() && indent != -1)
            out += QLatin1Char('\n');
    }

    // Notes the first value that cannot be written, naming where it is.
    void check(const QString &value, const QString &where)
    {
        uint code = 0;
        // Later values are not scanned once a problem is known, so the message names the first one
        // in document order.
        if (problem.isEmpty() && findForeignChar(value, &code))
            problem = QStringLiteral("%1 holds %2, which XML cannot carry")
                          .arg(printable(where), codePoint(code));
    }

    void open(const QDomNode &n, int depth)
    {
        const QString in = QStringLiteral(" in <%1>").arg(n.parentNode().nodeName());
        switch (n.nodeType()) {
        case QDomNode::ElementNode:
            openElement(n.toElement(), depth);
            break;
        case QDomNode::TextNode:
            check(n.nodeValue(), QStringLiteral("text") + in);
            out += escaped(n.nodeValue(), false);
            break;
        case QDomNode::CDATASectionNode:
            check(n.nodeValue(), QStringLiteral("CDATA section") + in);
            // A section cannot contain "]]>", so it is split inside that sequence: "a]]>b" is
            // written as <![CDATA[a]]]]><![CDATA[>b]]>.
            out += QLatin1String("<![CDATA[") +
                   QString(n.nodeValue())
                       .replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>")) +
                   QLatin1String("]]>");
            break;
        case QDomNode::CommentNode:
            writeComment(n, depth);
            break;
        case QDomNode::ProcessingInstructionNode:
            writeInstruction(n.toProcessingInstruction());
            break;
        default:
            if (problem.isEmpty())
                problem = QStringLiteral("a node of type %1%2 cannot be saved")
                              .arg(int(n.nodeType()))
                              .arg(in);
            break;
        }
    }

    void openElement(const QDomElement &e, int depth)
    {
        if (!e.previousSibling().isText())
            writeIndent(depth);
        out += QLatin1Char('<') + e.tagName();
        // The map sorts by name, since the order in which QDomNamedNodeMap lists attributes is not
        // fixed.
        QMap<QString, QString> byName;
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i)
            byName.insert(attributes.item(i).nodeName(), attributes.item(i).nodeValue());
        for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
            check(it.value(), QStringLiteral("attribute '%1' of <%2>").arg(it.key(), e.tagName()));
            out += QLatin1Char(' ') + it.key() + QLatin1String("=\"") + escaped(it.value(), true) +
                   QLatin1Char('"');
        }
        if (!e.hasChildNodes()) {
            out += QLatin1String("/>");
            endLine(e);
            return;
        }
        out += QLatin1Char('>');
        if (!e.firstChild().isText() && indent != -1)
            out += QLatin1Char('\n');
    }

    void close(const QDomElement &e, int depth)
    {
        // Looks at the last child for the same reason that openElement looks at the previous
        // sibling: indentation after text would alter it.
        if (!e.lastChild().isText())
            writeIndent(depth);
        out += QLatin1String("</") + e.tagName() + QLatin1Char('>');
        endLine(e);
    }

    void writeComment(const QDomNode &n, int depth)
    {
        check(n.nodeValue(), QStringLiteral("comment in <%1>").arg(n.parentNode().nodeName()));
        if (!n.previousSibling().isText())
            writeIndent(depth);
        out += QLatin1String("<!--") + n.nodeValue();
        // "--->" is not a well-formed end of a comment, so "a-" is written as "<!--a- -->".
        if (n.nodeValue().endsWith(QLatin1Char('-')))
            out += QLatin1Char(' ');
        out += QLatin1String("-->");
        if (!n.nextSibling().isText())
            out += QLatin1Char('\n');
    }

    void writeInstruction(const QDomProcessingInstruction &pi)
    {
        check(pi.data(), QStringLiteral("processing instruction '%1'").arg(pi.target()));
        // The output is encoded as UTF-8 whatever the tree says, so a declaration of another
        // encoding would make readers decode it wrongly.
        if (pi.target() == QLatin1String("xml") && !declaresUtf8(pi.data()) && problem.isEmpty())
            problem = QStringLiteral("the XML declaration names an encoding other than UTF-8");
        out += QLatin1String("<?") + pi.target() + QLatin1Char(' ') + pi.data() +
               QLatin1String("?>\n");
    }

    // An XML declaration without an encoding means UTF-8.
    static bool declaresUtf8(const QString &data)
    {
        const int at = int(data.indexOf(QLatin1String("encoding")));
        if (at < 0)
            return true;
        // Skips the 8 letters of "encoding", then removes white space: from "encoding = 'utf-8'"
        // remains "='utf-8'", which matches regardless of case. `simplified` first turns tabs and
        // line ends into spaces.
        const QString rest = data.mid(at + 8).simplified().remove(QLatin1Char(' '));
        return rest.startsWith(QLatin1String("='UTF-8'"), Qt::CaseInsensitive) ||
               rest.startsWith(QLatin1String("=\"UTF-8\""), Qt::CaseInsensitive);
    }

    // Spaces per level. Values below 1 indent nothing, and -1 also drops the line ends around
    // element tags.
    const int indent;
    QString problem;
};

} // namespace

bool MXmlDocument::Load(const QByteArray &bytes, QDomDocument *doc, QString *error)
{
    return Load(bytes, doc, error, ElementSink());
}

bool MXmlDocument::Load(const QByteArray &bytes, QDomDocument *doc, QString *error,
                        const ElementSink &sink)
{
    if (!doc)
        return false;
    // A document made from a (null) document type exists from the start, so nodes can be
    // appended to it; a default-constructed one is null.
    *doc = QDomDocument(QDomDocumentType());
    QString message;
    if (bytes.size() > MaxSize)
        message = QStringLiteral("the document holds %1 bytes, more than %2")
                      .arg(bytes.size())
                      .arg(MaxSize);
    else if (TreeBuilder(bytes, *doc, sink).run(message))
        return true;
    *doc = QDomDocument();
    if (error)
        *error = message;
    return false;
}

bool MXmlDocument::Save(const QDomDocument &doc, QByteArray *bytes, QString *error, int indent)
{
    // A null `bytes` fails before anything is written, and `error` is left untouched.
    if (!bytes)
        return false;
    TreeWriter writer(indent);
    QString message;
    const bool ok = writer.write(doc, message);
    *bytes = writer.out.toUtf8();
    if (!ok && error)
        *error = message;
    return ok;
}
