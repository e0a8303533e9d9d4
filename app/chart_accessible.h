// What a screen reader learns of a chart: an accessible object of the role
// of a chart, named where the window places it, described by what it shows, with
// its legend's rows as children that hide or show their curves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chart/axis_scale.h"
#include "chart/ranges.h"
#include "core/series.h"

class QAccessibleEvent;
class TChartWidget;

// The words a listener hears for chart: its title, how many curves and
// points it shows, and the ranges of its axes, in the number text with
// separator, each called logarithmic where scales make it so; with a view,
// the ranges shown and those of all points. all: the ranges of every point
// the axes place; hidden[s] true hides series s.
std::string DescribeChart(const TChart& chart, const PointRanges& all, const std::optional<ChartView>& view,
                          const std::vector<bool>& hidden, AxisScales scales, char separator);

// Lets the accessibility of the toolkit make chart widgets' objects; once
// for the program, before the first is asked for.
void InstallChartAccessibility();

// Tells assistive tools what chart now shows, where it differs from what
// they were last told: its description, its legend rows' names and states.
// Cheap while no tool listens.
void ChartShownChanged(TChartWidget* chart);

// Where else the notices of ChartShownChanged go: the toolkit passes them on
// only while a screen reader listens, which no test platform makes so; a
// listener hears them always. nullptr for none.
using ChartAccessibilityListener = void (*)(QAccessibleEvent* event);
void ListenToChartAccessibility(ChartAccessibilityListener listener);
