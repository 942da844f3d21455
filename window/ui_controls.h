// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>

#include <array>
#include <string>
#include <string_view>

#include "ui_units.h"

class QTabBar;

// The window's controls in the program's own terms, and the application's set-up.
namespace ui {

// The control's own Enabled flag, whatever its containers say.
bool Enabled(const QWidget* control);

// The one font of the window and its message boxes. Qt's default font on Linux is
// larger than the twips layout was drawn for.
QFont WindowFont();
// Fixes style and font so the layout looks the same on every desktop.
void SetUpApplication();

// Qt's own texts, the standard buttons and the file dialog, in Russian as the program's
// own are, whatever the locale; false when Qt's Russian translation is not installed.
bool LoadQtTranslation();

// The decimal separator of the user's locale (QLocale(), the system locale unless a
// test picks another one with QLocale::setDefault).
char DecimalSeparator();

QString FromUtf8(std::string_view text);

// Change is QLineEdit::textChanged.
class TextBox : public QLineEdit {
public:
    TextBox(QWidget* parent, const QString& name, QRect twips, const QString& text);

    QString Text() const;
    void SetText(const QString& text);
    // Kept until Flush: a run writes its results far more often than a screen shows them.
    void SetTextLater(std::string_view text);
    void Flush();

    int BackColor() const { return backColor_; }
    void SetBackColor(int color);
    int ForeColor() const { return foreColor_; }
    void SetForeColor(int color);
    bool FontBold() const { return font().bold(); }
    void SetFontBold(bool bold);
    bool Locked() const { return isReadOnly(); }
    void SetLocked(bool locked) { setReadOnly(locked); }

private:
    int backColor_ = WindowBackground;
    int foreColor_ = WindowText;
    std::string pending_;
    bool hasPending_ = false;
};

class Label : public QLabel {
public:
    Label(QWidget* parent, const QString& name, QRect twips, const QString& caption);
};

// Click is QAbstractButton::clicked.
class CommandButton : public QPushButton {
public:
    CommandButton(QWidget* parent, const QString& name, QRect twips, const QString& caption);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

protected:
    // Return and Enter work the button with the focus as Space does, on its release, so a
    // held key does not press it again.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// Not grouped with anything: the window selects and clears its options itself.
// A click always selects, as it does on a real option button.
class OptionButton : public QRadioButton {
public:
    OptionButton(QWidget* parent, const QString& name, QRect twips, const QString& caption);
    bool Value() const { return isChecked(); }
    void SetValue(bool value) { setChecked(value); }

protected:
    void nextCheckState() override { setChecked(true); }
};

class Frame : public QGroupBox {
public:
    Frame(QWidget* parent, const QString& name, QRect twips, const QString& caption);
};

// Two pages whose children stand in the container's own coordinates, tab strip
// included. The current page and the availability of each page are kept here, so a
// current page may be made unavailable and an unavailable page current; the user can
// only reach an available page.
class TabContainer : public QWidget {
public:
    TabContainer(QWidget* parent, const QString& name, QRect twips, const QString& caption0, const QString& caption1);

    QWidget* Page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    QTabBar* Bar() const { return bar_; }
    int Tab() const { return current_; }
    void SetTab(int index);
    bool TabEnabled(int index) const { return available_[static_cast<std::size_t>(index)]; }
    void SetTabEnabled(int index, bool available);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BarChanged(int index);
    void Sync();

    QTabBar* bar_ = nullptr;
    std::array<QWidget*, 2> pages_{};
    std::array<bool, 2> available_{true, true};
    int current_ = 0;
    bool syncing_ = false;
};

// Horizontal, positions 0 to 10, arrow keys by 1, page keys and track clicks by 5.
class Slider : public QSlider {
public:
    Slider(QWidget* parent, const QString& name, QRect twips);
};

}  // namespace ui
