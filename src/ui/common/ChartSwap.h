#pragma once
// Puts a new chart into a chart view. The view takes the new chart but only
// lets go of the old one, which would otherwise stay allocated: it is
// deleted here, once control is back in the event loop (the swap may come
// from a click on the old chart's own bar).

#include <QChart>
#include <QChartView>

namespace tallyrook::ui {

inline void SwapChart(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    if (old) old->deleteLater();
}

}  // namespace tallyrook::ui
