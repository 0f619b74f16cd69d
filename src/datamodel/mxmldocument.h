#ifndef KELVORA_DATAMODEL_MXMLDOCUMENT_H
#define KELVORA_DATAMODEL_MXMLDOCUMENT_H

#include "kelvora_export.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QDomDocument;
class QDomElement;

/// Loads and saves the XML documents that hold persisted objects, safely for input of any
/// origin and reproducibly for output.
///
/// `Load` parses without recursion and builds the QDomDocument itself, so no input can
/// exhaust the stack or expand entities: documents nest at most `MaxDepth` elements, a
/// document type declaration is refused (saved files never have one, and only it can
/// declare entities), and every well-formedness error is reported with its place, also the
/// ones a QDomDocument parser lets pass (a redefined attribute, an undeclared entity, a
/// character that XML does not allow). Time and memory grow linearly with the input: a
/// document holds at most `MaxSize` bytes, an element at most `MaxAttributes` attributes, and
/// the tree at most `MaxNodes` nodes at once. The tree is the one `QDomDocument::setContent`
/// builds: the XML declaration as a processing instruction, comments, processing
/// instructions, CDATA sections and text, without text nodes that hold only whitespace.
/// Line ends are normalised as XML prescribes.
///
/// `Save` writes the layout of `QDomDocument::toByteArray`, in UTF-8, with the attributes of
/// each element in the order of their names, so that the same tree gives the same bytes in
/// every process.
class KELVORA_EXPORT MXmlDocument
{
public:
    /// The deepest nesting of elements that `Load` accepts; the document element is level 1.
    static constexpr int MaxDepth = 256;
    /// The most bytes a document that `Load` accepts may hold: 256 MiB.
    static constexpr qsizetype MaxSize = qsizetype(256) * 1024 * 1024;
    /// The most attributes one element may have. Saved objects use a dozen at most.
    static constexpr int MaxAttributes = 64;
    /// The most nodes the tree that `Load` builds may hold at once: elements, their attributes,
    /// texts, CDATA sections, comments and processing instructions. Elements a sink took out
    /// of the tree, and their nodes, count no more.
    static constexpr qsizetype MaxNodes = 2000000;
    /// What the table of an element's attributes counts against MaxNodes, besides one for
    /// each attribute: an element that has attributes takes several times the memory of one
    /// that has none.
    static constexpr qsizetype AttributeTableNodes = 8;

    /// Replaces `doc` with the document parsed from `bytes`. On failure `doc` is left empty,
    /// false is returned and `error`, when not null, receives a message of the form
    /// "line 3, column 7: attribute 'Name' redefined" (the place where parsing stopped, as
    /// QXmlStreamReader counts lines and columns; characters that a terminal would act on
    /// are shown as `\uxxxx`, a backslash as `\\`). Beyond a limit the message names it:
    /// "line 9, column 1: an element holds more than 64 attributes" (the place is the start
    /// of that element's tag), "the document holds more than 2000000 nodes (...)" at the
    /// node that passed the limit, and for bytes beyond MaxSize "the document holds N bytes,
    /// more than 268435456", without a place and without parsing. A null `doc` returns false.
    static bool Load(const QByteArray &bytes, QDomDocument *doc, QString *error);

    /// Called with each element as soon as its end tag is read (children before their
    /// parent); true takes the element out of the tree. Its ancestors are in the tree then,
    /// with their attributes and the children read so far.
    using ElementSink = std::function<bool(const QDomElement &element)>;

    /// As Load, handing every element to `sink` when it is complete: a caller that turns
    /// many small elements into objects of its own as they arrive (the points of a long
    /// trend) never holds them all as nodes. A null `sink` takes nothing.
    static bool Load(const QByteArray &bytes, QDomDocument *doc, QString *error,
                     const ElementSink &sink);

    /// Writes `doc` as UTF-8 into `bytes`, indenting each level by `indent` spaces (-1 for no
    /// line breaks), with attributes ordered by name. Fails, with `bytes` empty and a message
    /// naming the node in `error` (when not null; names shown as Load shows texts), when the
    /// tree holds what no XML file can carry and `Load` would refuse: a character outside
    /// XML's range (a control character such as ESC, an unpaired surrogate) or an XML
    /// declaration of an encoding other than UTF-8. A null `bytes` returns false.
    static bool Save(const QDomDocument &doc, QByteArray *bytes, QString *error, int indent = 1);
};

#endif
