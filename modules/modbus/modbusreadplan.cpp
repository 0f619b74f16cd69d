#include "modbusreadplan_p.h"

#include "mmodbustag_p.h"

#include <algorithm>
#include <tuple>

namespace kelvora::modbus {

namespace {

// What the plan needs of a tag, taken once: sorting compares each tag many times.
struct Span
{
    int unitId;
    int table;
    int address;
    int width;
    int tag;

    std::tuple<int, int, int, int> key() const
    {
        return std::make_tuple(unitId, table, address, width);
    }
};

QVector<Span> sortedSpans(const QVector<MModbusTag> &tags)
{
    QVector<Span> spans;
    spans.reserve(tags.size());
    for (int i = 0; i < tags.size(); ++i) {
        const TagData &t = TagData::of(tags.at(i));
        spans.append(Span{t.unitId, int(t.table), t.address, t.width(), i});
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span &a, const Span &b) { return a.key() < b.key(); });
    return spans;
}

} // namespace

QVector<ReadRequest> buildReadPlan(const QVector<MModbusTag> &tags)
{
    QVector<ReadRequest> plan;
    for (const Span &s : sortedSpans(tags)) {
        const auto table = MModbusTag::Table(s.table);
        const int end = s.address + s.width;
        const int limit = MModbusTag::isBitTable(table) ? maxBitsPerRead : maxRegistersPerRead;
        if (!plan.isEmpty()) {
            ReadRequest &last = plan.last();
            const int lastEnd = last.start + last.count;
            if (last.unitId == s.unitId && last.table == table && s.address <= lastEnd &&
                std::max(lastEnd, end) - last.start <= limit) {
                last.count = std::max(lastEnd, end) - last.start;
                last.tags.append(s.tag);
                continue;
            }
        }
        ReadRequest r;
        r.unitId = s.unitId;
        r.table = table;
        r.start = s.address;
        r.count = s.width;
        r.tags.append(s.tag);
        plan.append(r);
    }
    return plan;
}

} // namespace kelvora::modbus
