#ifndef KELVORA_EXAMPLES_ALARMSTYLE_H
#define KELVORA_EXAMPLES_ALARMSTYLE_H

// The panel's colors, in the high-performance style: a gray, calm screen whose normal values
// are dark gray on gray; color is kept for alarms, one color a priority.

#include <QColor>
#include <QString>

namespace alarmstyle {

// The window's background and the text of normal values.
inline QColor background()
{
    return {0xd6, 0xd6, 0xd6};
}
inline QColor surface()
{
    return {0xe4, 0xe4, 0xe4};
}
inline QColor text()
{
    return {0x30, 0x30, 0x30};
}

// The color of an alarm of `priority` (1 highest to 4): red, orange, yellow, violet.
inline QColor priorityColor(int priority)
{
    switch (priority) {
    case 1:
        return {0xd2, 0x1e, 0x1e};
    case 2:
        return {0xe8, 0x7d, 0x0c};
    case 3:
        return {0xe6, 0xc8, 0x00};
    default:
        return {0x8c, 0x5a, 0xc8};
    }
}

// The text on a priority's color: white on the dark ones, black on the light.
inline QColor textOnPriority(int priority)
{
    return priority == 1 || priority == 4 ? QColor(Qt::white) : QColor(Qt::black);
}

// A curve's color: dark, unsaturated tones that stay apart on the gray.
inline QColor curveColor(int index)
{
    static const QColor colors[] = {{0x1f, 0x3f, 0x6f}, {0x40, 0x40, 0x40}, {0x2f, 0x5f, 0x4f},
                                    {0x5a, 0x4a, 0x70}, {0x6a, 0x55, 0x35}, {0x35, 0x60, 0x75},
                                    {0x60, 0x60, 0x60}, {0x4a, 0x3a, 0x3a}};
    return colors[index % 8];
}

} // namespace alarmstyle

#endif
