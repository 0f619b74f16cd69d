// SortByPY on 100 000 names against QStringList::sort() of the same list.
#include "util/mpinyinsort.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// Common surnames and given-name characters, a few Latin letters and digits.
const QString surnames =
    QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋"
                   "蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段"
                   "雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
const QString givenNames =
    QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华玉萍红建文辉力燕鹏宇浩凯俊帆"
                   "斌晨琳雪梅波婷欣怡晓东海鑫亮瑞峰鹤翔");
const QString ascii = QStringLiteral("ABCDEFGHJKLMNPQRSTWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// `bounded(n)` yields 0 to n - 1, so the index is valid as long as `from` is not empty.
QChar pick(QRandomGenerator &random, const QString &from)
{
    return from.at(int(random.bounded(from.size())));
}

// Mostly two- and three-character Chinese names; one in ten mixed with ASCII.
QStringList names(int count)
{
    // The fixed seed gives the same list on every run. Adding, dropping or reordering draws below
    // changes the names that follow, and results no longer compare with earlier ones.
    QRandomGenerator random(2024);
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name(pick(random, surnames));
        name += pick(random, givenNames);
        // True about half the time, giving three characters instead of two.
        if (random.bounded(2))
            name += pick(random, givenNames);
        // The ASCII character goes in front or behind with equal chance.
        if (random.bounded(10) == 0)
            name = random.bounded(2) ? pick(random, ascii) + name : name + pick(random, ascii);
        list << name;
    }
    return list;
}

// The list is built on the first call and shared by both benchmarks, so they sort the same names
// in the same starting order.
const QStringList &benchNames()
{
    static const QStringList list = names(100000);
    return list;
}

void SortByPY(benchmark::State &state)
{
    const MPinYinSort *const pinyin = MPinYinSort::Instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(pinyin->SortByPY(benchNames(), true));
}
BENCHMARK(SortByPY)->Unit(benchmark::kMillisecond);

void QStringListSort(benchmark::State &state)
{
    for (auto _ : state) {
        // The copy shares its data until `sort` detaches it, so the time includes that copying.
        // The shared list stays unsorted for the next iteration.
        QStringList copy = benchNames();
        copy.sort();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(QStringListSort)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
