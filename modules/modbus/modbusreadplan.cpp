/*
 * Sorts the tags' positions by unit, table, address and width, then sweeps over them once, either
 * widening the last request or starting a new one. `tags` keeps its own order.
 */
#include "modbusreadplan_p.h"

#include <algorithm>
#include <tuple>

namespace kelvora::modbus {

QVector<ReadRequest> buildReadPlan(const QVector<MModbusTag> &tags)
{
    QVector<int> order(tags.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    auto key = [&tags](int i) {
        const MModbusTag &t = tags.at(i);
        return std::make_tuple(t.unitId, int(t.table), t.address, t.Width());
    };
    std::stable_sort(order.begin(), order.end(), [&key](int a, int b) { return key(a) < key(b); });

    QVector<ReadRequest> plan;
    for (int i : qAsConst(order)) {
        const MModbusTag &t = tags.at(i);
        const int end = t.address + t.Width();
        const int limit = MModbusTag::IsBitTable(t.table) ? maxBitsPerRead : maxRegistersPerRead;
        // Tags at registers 0-1 and 2 join as count 3; one at 4 starts a new request, past the gap
        // at 3. A tag that would exceed the limit also starts a new one, so none is split.
        if (!plan.isEmpty()) {
            ReadRequest &last = plan.last();
            const int lastEnd = last.start + last.count;
            if (last.unitId == t.unitId && last.table == t.table && t.address <= lastEnd &&
                std::max(lastEnd, end) - last.start <= limit) {
                // The maximum matters because a narrower tag can end inside the range already
                // covered.
                last.count = std::max(lastEnd, end) - last.start;
                last.tags.append(i);
                continue;
            }
        }
        ReadRequest r;
        r.unitId = t.unitId;
        r.table = t.table;
        r.start = t.address;
        r.count = t.Width();
        r.tags.append(i);
        plan.append(r);
    }
    return plan;
}

} // namespace kelvora::modbus
