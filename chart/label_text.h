// What an axis's labels say: "#,##0.###", or the table's number text where
// that form would write them too wide or alike. Each label says its
// multiple of the step exactly, rounded to the form. Plain text; no toolkit.
#pragma once

#include <string>
#include <vector>

#include "chart/label_lattice.h"

// The two forms an axis writes its labels in, one for all of them.
enum class LabelForm {
  kGrouped,     // "#,##0.###"
  kNumberText,  // as the column table writes numbers: 15 significant digits
};

// value in the form "#,##0.###": grouped thousands, at most three decimals
// without trailing zeros, separator as the decimal separator and '.' as the
// group separator when separator is ',', otherwise ','.
std::string LabelText(double value, char separator);

// value in the table's number text: 15 significant digits, the E form for
// very large and very small magnitudes, separator as the decimal separator.
std::string NumberLabelText(double value, char separator);

// The text of mark, a mark of an axis of step, in form: its multiple of
// step, exactly, rounded to three decimals with halves to even
// ("#,##0.###") or to 15 significant digits with halves up (the number
// text); a mark without a step says its value.
std::string MarkText(const LatticeMark& mark, DecimalStep step, LabelForm form, char separator);

// Whether two neighbouring marks of an axis of step would read the same in
// form, from their digits rounded to it: no text is written.
bool MarksReadAlike(const std::vector<LatticeMark>& marks, DecimalStep step, LabelForm form);
