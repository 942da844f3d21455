// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QDialog;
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
    Answer byDefault = Answer::Ok;  // what Return answers
};

// Modal. byDefault is the default button of Yes/No: a question whose Yes loses
// something makes it No.
Answer MsgBox(QWidget* parent, const QString& prompt, const QString& title, Buttons buttons = Buttons::Ok,
              Icon icon = Icon::None, Answer byDefault = Answer::Yes);
// Replaces the boxes, for tests; an empty answerer brings the real boxes back.
void SetAnswerer(std::function<Answer(const Message&)> answerer);
// Runs another dialog (a file dialog) modal in the same way, so that closing the window
// still ends the program; returns the dialog's result.
int ExecDialog(QDialog& dialog);
// Closes every box that MsgBox has open, and every dialog of ExecDialog; each box returns
// No, or Ok, each dialog Rejected.
void CloseMessageBoxes();

}  // namespace ui
