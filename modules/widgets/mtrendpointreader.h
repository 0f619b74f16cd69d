#ifndef KELVORA_WIDGETS_MTRENDPOINTREADER_H
#define KELVORA_WIDGETS_MTRENDPOINTREADER_H

#include "kelvora_widgets_export.h"

#include "datamodel/mxmldocument.h"

#include <memory>

class MTrendGroup;

namespace kelvora::widgets {
class TrendPointReaderPrivate;
}

/// Takes the "Point" elements of a saved trend out of the tree while it is loaded, and gives
/// the points to the curves once the group has read the rest, so that a trend of a million
/// points is never held as a million elements.
///
/// A point reads its X, Y and Valid attributes; a missing or malformed number reads as 0.
class KELVORA_WIDGETS_EXPORT MTrendPointReader
{
public:
    /// A reader that holds no points.
    MTrendPointReader();
    MTrendPointReader(const MTrendPointReader &) = delete;
    MTrendPointReader &operator=(const MTrendPointReader &) = delete;
    ~MTrendPointReader();

    /// The sink to load the document with; it refers to this reader, which must outlive the
    /// load.
    MXmlDocument::ElementSink sink();
    /// Appends the points taken from the i-th "Curve" element to the group's i-th curve.
    void addTo(const MTrendGroup &group) const;

private:
    std::unique_ptr<kelvora::widgets::TrendPointReaderPrivate> d;
};

#endif
