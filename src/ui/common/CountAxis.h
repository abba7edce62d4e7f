#pragma once
// The axis of a chart of line counts: whole numbers from 0, a tick every 1,
// 2 or 5 times a power of ten, so that a count of 1 is not labelled "0, 0,
// 0, 1" and a large one gets a few round marks.

#include <QValueAxis>

#include <cmath>

namespace tallyrook::ui {

inline QValueAxis* CountAxis(double most) {
    double step = 1;
    for (int k = 0; most / step > 6; ++k)
        step *= k % 3 == 1 ? 2.5 : 2;  // 1, 2, 5, 10, 20, 50, ...
    auto* axis = new QValueAxis();
    axis->setLabelFormat("%d");
    axis->setTruncateLabels(false);
    axis->setRange(0, std::max(step, std::ceil(most / step) * step));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    return axis;
}

}  // namespace tallyrook::ui
