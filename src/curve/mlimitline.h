#ifndef KELVORA_CURVE_MLIMITLINE_H
#define KELVORA_CURVE_MLIMITLINE_H

#include <QColor>

/// One limit line of a value axis: where it is drawn, in what color, and whether it is shown.
struct MLimitLine
{
    /// Where the line is drawn, on the scale of its axis.
    double value = 0.0;
    /// The color of the line.
    QColor color = Qt::red;
    /// Whether the line is shown.
    bool enabled = false;
};

#endif
