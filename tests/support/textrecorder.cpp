/*
 * A paint device that keeps the texts painted on it, with their places, and discards all other
 * drawing. QPainter gets its engine from paintEngine(); that engine accepts each drawing call, but
 * stores something only for text items. The texts of successive paintings add up in the engine's
 * list, which texts() exposes.
 */
#include "support/textrecorder.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

// Takes every operation as done, and keeps the text items. All features are claimed, so that
// the painter hands text over as text instead of drawing it in pixels.
class TextRecorder::Engine : public QPaintEngine
{
public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Nothing is copied from the state, as drawTextItem() asks the painter for its transform at
    // the moment of drawing.
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // The point given is on the baseline, so the top lies one ascent above it: y = 50 with
        // ascent 12 and descent 3 gives a box from 38 to 53. The transform then maps it to device
        // coordinates, as a bounding box if the text is rotated.
        const QRectF rect(p.x(), p.y() - item.ascent(), item.width(),
                          item.ascent() + item.descent());
        texts.append({item.text(), painter()->transform().mapRect(rect)});
    }
    Type type() const override { return QPaintEngine::User; }

    QVector<TextRecorder::Text> texts;
};

TextRecorder::TextRecorder(const QSize &size) : size(size), engine(std::make_unique<Engine>()) {}

TextRecorder::~TextRecorder() = default;

QPaintEngine *TextRecorder::paintEngine() const
{
    return engine.get();
}

// The reference points into the engine, so it lasts as long as the recorder and grows with later
// painting.
const QVector<TextRecorder::Text> &TextRecorder::texts() const
{
    return engine->texts;
}

int TextRecorder::metric(PaintDeviceMetric metric) const
{
    constexpr int dpi = 96;
    switch (metric) {
    case PdmWidth:
        return size.width();
    case PdmHeight:
        return size.height();
    case PdmWidthMM:
        // 25.4 mm to the inch in whole numbers: 960 pixels at 96 dpi give 254 mm, with fractions
        // cut off.
        return size.width() * 254 / (10 * dpi);
    case PdmHeightMM:
        return size.height() * 254 / (10 * dpi);
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi;
    case PdmDevicePixelRatio:
        return 1;
    default:
        return QPaintDevice::metric(metric);
    }
}
