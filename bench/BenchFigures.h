#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Minimum and median in milliseconds of `runs` runs of `run`; `before`, when given, runs ahead of
// each one untimed.
inline std::pair<double, double> timedRuns(int runs, const std::function<void()> &run,
                                           const std::function<void()> &before = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

inline void printFigures(QTextStream &out, const char *label, std::pair<double, double> figures)
{
    out << "  " << label << ": min " << QString::number(figures.first, 'f', 1) << " ms, median "
        << QString::number(figures.second, 'f', 1) << " ms\n";
}
