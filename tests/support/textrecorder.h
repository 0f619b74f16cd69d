#ifndef KELVORA_TESTS_TEXTRECORDER_H
#define KELVORA_TESTS_TEXTRECORDER_H

// A paint device that draws nothing and records every piece of text painted on it, with the
// rectangle the text fills on the device, so that a test can check where a picture puts its
// labels with the fonts of the running Qt.

#include <QPaintDevice>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>
#include <memory>

class QPaintEngine;

class TextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QRectF rect; // from the baseline's start, the text's width, the font's ascent and descent
    };

    // A device of `size` pixels at 96 dots per inch.
    explicit TextRecorder(const QSize &size);
    ~TextRecorder() override;
    TextRecorder(const TextRecorder &) = delete;
    TextRecorder &operator=(const TextRecorder &) = delete;

    QPaintEngine *paintEngine() const override;
    // The texts painted so far, in painting order.
    const QVector<Text> &texts() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSize size;
    std::unique_ptr<Engine> engine;
};

#endif
