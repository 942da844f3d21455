// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_boxes.h"

#include "number_text.h"

namespace ui {

InputTexts ExampleInputTexts(char separator) {
    InputTexts texts;
    for (const InputBoxRow& row : InputBoxes) texts[row.box] = sim::NumberToText(row.Example(), separator);
    return texts;
}

std::optional<sim::FlightInputs> InputsFromTexts(const InputTexts& texts, bool constant, int accuracy,
                                                 char separator) {
    const ThrustPage page = constant ? ThrustPage::Const : ThrustPage::Var;
    sim::FlightInputs in;
    for (const InputBoxRow& row : InputBoxes) {
        if (row.page != page) continue;
        const auto value = sim::TextToNumber(texts[row.box], separator);
        if (!value) return std::nullopt;
        in.*row.quantity = *value;
    }
    in.Accuracy = accuracy;
    return in;
}

}  // namespace ui
