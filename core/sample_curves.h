// The "create" command.
#pragma once

#include <optional>

#include "exact/extended.h"

class TChart;

// Destroys every series of chart, then attaches three new ones: i*i/3 for
// i = -10..25, i*i/5 for i = -20..50 and SampleSine(i) for i = 0..100.
void CreateSampleCurves(TChart& chart);

// 4 sin(degrees * pi / 180), 0 <= degrees <= 100, formed with a 64-bit
// significand (pi, the angle and the sine each rounded to it) and rounded
// once to a double: with long double where that is the format, else
// SampleSineInIntegers.
double SampleSine(int degrees) noexcept;
// The same worked out in integers alone, from a table made at compile time.
double SampleSineInIntegers(int degrees) noexcept;

// The angle of degrees * pi / 180 with a 64-bit significand: degrees times
// kExtendedPi, rounded, divided by 180, rounded.
Extended SampleAngle(int degrees) noexcept;
// sin(angle), 0 < angle < 2, rounded to a 64-bit significand, from its
// series in fixed point with fractionBits bits after the point (a multiple
// of 32, from 96 to 1024); nullopt when that many leave the rounding open.
std::optional<Extended> ExtendedSine(Extended angle, int fractionBits) noexcept;
