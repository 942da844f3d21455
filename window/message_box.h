// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Modal message boxes that a test can answer.
namespace ui {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Critical, Question };
enum class Answer { Ok, Yes, No };

struct Message {
    QString prompt;  // lines end in CR, as the program writes them
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

// Modal; Yes is the default of Yes/No.
Answer MsgBox(QWidget* parent, const QString& prompt, const QString& title, Buttons buttons = Buttons::Ok,
              Icon icon = Icon::None);
// Replaces the boxes, for tests; an empty answerer brings the real boxes back.
void SetAnswerer(std::function<Answer(const Message&)> answerer);
// Closes every box that MsgBox has open; each returns No, or Ok.
void CloseMessageBoxes();

}  // namespace ui
