// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_box.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

std::function<Answer(const Message&)> answerer;
std::vector<QDialog*> openBoxes;

// The title font of a window manager against the window's own font, in per cent, and
// the room its title bar's buttons take, in pixels.
constexpr int TitleFontScale = 150;
constexpr int TitleBarButtons = 90;

// Modal by filtering input rather than by Qt's modality: Qt drops a close request to a
// window that a modal box blocks, and closing the window must end the program always.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* box) : box_(box) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            const auto* widget = qobject_cast<const QWidget*>(target);
            if (!widget || OwnedByBox(widget)) return false;
            // A click on the blocked window makes it the active one, and the keys would go
            // nowhere: the box takes the keyboard back.
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
                box_->raise();
                box_->activateWindow();
            }
            return true;
        }
        default: return false;
        }
    }

private:
    // The box itself, a window it opened (a file dialog's questions), or a popup: only
    // the box can have opened one (a file dialog's completer or menus), since nothing
    // else takes input meanwhile.
    bool OwnedByBox(const QWidget* widget) const {
        if (widget->window()->windowType() == Qt::Popup) return true;
        for (const QWidget* w = widget->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            if (w == box_) return true;
        return false;
    }

    QWidget* box_;
};

// The window manager writes the title in a bold face and puts its buttons beside it; a
// box as narrow as its text would have its title cut.
int WidthForTitle(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) * TitleFontScale / 100 + TitleBarButtons;
}

}  // namespace

Answer MsgBox(QWidget* parent, const QString& prompt, const QString& title, Buttons buttons, Icon icon,
              Answer byDefault) {
    if (buttons == Buttons::Ok) byDefault = Answer::Ok;
    if (answerer) return answerer(Message{prompt, title, buttons, icon, byDefault});

    const QMessageBox::Icon qtIcon = icon == Icon::Critical   ? QMessageBox::Critical
                                     : icon == Icon::Question ? QMessageBox::Question
                                                              : QMessageBox::NoIcon;
    const QMessageBox::StandardButtons qtButtons =
        buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    // The program ends its lines with a bare CR, which Qt does not break on.
    QMessageBox box(qtIcon, title, QString(prompt).replace(QLatin1Char('\r'), QLatin1Char('\n')), qtButtons, parent);
    if (buttons == Buttons::YesNo) box.setDefaultButton(byDefault == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(WidthForTitle(title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());

    ExecDialog(box);
    if (buttons == Buttons::Ok) return Answer::Ok;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
}

int ExecDialog(QDialog& dialog) {
    dialog.setWindowModality(Qt::NonModal);
    InputBlocker blocker(&dialog);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    openBoxes.push_back(&dialog);
    dialog.show();
    dialog.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    std::erase(openBoxes, &dialog);
    return dialog.result();
}

void SetAnswerer(std::function<Answer(const Message&)> a) { answerer = std::move(a); }

void CloseMessageBoxes() {
    for (QDialog* box : std::vector<QDialog*>(openBoxes)) box->done(0);
}

}  // namespace ui
