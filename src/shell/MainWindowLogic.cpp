/*
 * Blanks the status line when a control is left, and turns a stretch track bar position into a
 * factor from a table built on first use and then shared.
 */
#include "MainWindowLogic.h"

#include "StatusBar.h"
#include "MorvaneBase.h"

#include <cmath>

void SimpleCompsExit()
{
    if (KeepStatusText) {
        KeepStatusText = false;
        return;
    }
    SetStatusText(StatusColorIdle, QString());
}

void MTEditCompsExit() { SetStatusText(StatusColorIdle, QString()); }

const QVector<double> &StretchFactors()
{
    // Each ratio adds three entries, so its index times three is its first position: 1/1 has index
    // 10, giving 1000/1001 at position 30, exactly 1 at 31 and 1.001 at 32.
    static const QVector<double> factors = [] {
        const int ratios[][2] = {{2, 5},  {5, 12}, {12, 25}, {1, 2},  {25, 48}, {3, 5},  {5, 8},
                                 {4, 5},  {5, 6},  {24, 25}, {1, 1},  {25, 24}, {6, 5},  {5, 4},
                                 {8, 5},  {5, 3},  {48, 25}, {2, 1},  {25, 12}, {12, 5}, {5, 2}};
        auto round9 = [](double v) { return std::round(v * 1e9) / 1e9; };
        QVector<double> f;
        for (const auto &r : ratios) {
            const double b = double(r[0]) / double(r[1]);
            f.append(round9(b * 1000.0 / 1001.0));
            f.append(round9(b));
            f.append(round9(b * 1001.0 / 1000.0));
        }
        return f;
    }();
    return factors;
}

double StretchFactorAt(int position)
{
    const QVector<double> &f = StretchFactors();
    return f.at(qBound(0, position, int(f.size()) - 1));
}
