#ifndef KELVORA_CURVE_MLIMITLINE_H
#define KELVORA_CURVE_MLIMITLINE_H

#include <QColor>

/// One limit line of a value axis: where it is drawn, in what color, and whether it is shown.
struct MLimitLine
{
    double value = 0.0;
    QColor color = Qt::red;
    bool enabled = false;
};

#endif
