// A chart's drawing painted with a QPainter: on the screen, or into an image
// at the layout's size or a multiple of it. Knows only how each item looks
// in pixels: a line's end pixels, the dotted pen, dense curves drawn through
// an image of their own.
#pragma once

#include <QtGlobal>
#include <span>

#include "app/chart_colours.h"
#include "chart/drawing.h"
#include "chart/pixels.h"

class QImage;
class QPainter;

// Paints drawing in colours; the painter's font must be the one the layout
// was measured with. Lines are lineWidth device pixels wide, 0 for one.
// scratch, when given, is an image the caller keeps between paints for
// drawing dense curves in, so that a paint need not allocate one; its
// content does not matter.
void PaintDrawing(QPainter& painter, const Drawing& drawing, const ChartColours& colours, qreal lineWidth = 0,
                  QImage* scratch = nullptr);

// Draws the segments joining points in the painter's pen, each with both of
// its end pixels, so that a polyline reduced by ReduceToColumns paints the
// same pixels as the whole one.
void DrawSegments(QPainter& painter, std::span<const PixelPoint> points);
