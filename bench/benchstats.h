#pragma once

#include <QList>

#include <algorithm>

// The sample below which the share p of the samples lie: 0.5 the median, 0.99 the 99th
// percentile, 1.0 the largest; 0 without samples.
inline qint64 percentile(QList<qint64> samples, double p)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples.at(std::min<qsizetype>(samples.size() - 1, qsizetype(p * double(samples.size()))));
}

inline double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Median and 99th percentile of samples in nanoseconds, in milliseconds.
struct Stats
{
    double median = 0, p99 = 0;
};

inline Stats stats(const QList<qint64> &ns)
{
    return {ms(percentile(ns, 0.5)), ms(percentile(ns, 0.99))};
}
