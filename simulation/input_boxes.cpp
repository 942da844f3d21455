// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_boxes.h"

#include "number_text.h"

namespace sim {

InputTexts ExampleInputTexts(char separator) {
    InputTexts texts;
    for (const InputBoxRow& row : InputBoxes) texts[row.box] = NumberToText(row.example, separator);
    return texts;
}

}  // namespace sim
