// The "create" command.
#pragma once

class TChart;

// Destroys every series of chart, then attaches three new ones: i*i/3 for
// i = -10..25, i*i/5 for i = -20..50 and 4*sin(i degrees) for i = 0..100.
void CreateSampleCurves(TChart& chart);
