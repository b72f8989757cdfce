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

// timedRuns of two measurements taken in turn (first, second, first, ...), so that a change in
// the machine's load while they run falls on both alike and leaves their ratio alone.
inline std::pair<std::pair<double, double>, std::pair<double, double>>
timedRunsInTurn(int runs, const std::function<void()> &first, const std::function<void()> &second)
{
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    const auto timeOne = [](const std::function<void()> &run, std::vector<double> &times) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    for (int i = 0; i < runs; ++i) {
        timeOne(first, firstTimes);
        timeOne(second, secondTimes);
    }
    const auto figures = [](std::vector<double> &times) {
        std::sort(times.begin(), times.end());
        return std::pair{times.front(), times[times.size() / 2]};
    };
    return {figures(firstTimes), figures(secondTimes)};
}

inline void printFigures(QTextStream &out, const char *label, std::pair<double, double> figures)
{
    out << "  " << label << ": min " << QString::number(figures.first, 'f', 1) << " ms, median "
        << QString::number(figures.second, 'f', 1) << " ms\n";
}
