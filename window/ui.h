#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QTabBar;

// The window toolkit in the program's own terms: geometry in twips, colours as
// 0xBBGGRR, message boxes a test can answer.
namespace ui {

constexpr int TwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height);

// A colour with the top bit set names a system colour by its index.
constexpr int SystemColor(int index) { return static_cast<int>(0x80000000u | static_cast<unsigned>(index)); }
constexpr int ScrollBars = SystemColor(0);
constexpr int WindowBackground = SystemColor(5);
constexpr int WindowText = SystemColor(8);
constexpr int ButtonFace = SystemColor(15);
constexpr int Red = 0x0000FF;
constexpr int White = 0xFFFFFF;
constexpr int Black = 0x000000;

QColor ToQColor(int color);

// The control's own Enabled flag, whatever its containers say.
bool Enabled(const QWidget* control);

// The one font of the window and its message boxes. Qt's default font on Linux is
// larger than the twips layout was drawn for.
QFont WindowFont();
// Fixes style and font so the layout looks the same on every desktop.
void SetUpApplication();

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
    QString Caption() const { return text(); }
};

// Click is QAbstractButton::clicked.
class CommandButton : public QPushButton {
public:
    CommandButton(QWidget* parent, const QString& name, QRect twips, const QString& caption);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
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
    QString Caption() const { return title(); }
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

// A picture that keeps what is drawn on it. Drawing goes into an image at the screen's
// pixel density at once; Flush hands the changed part to the screen.
class PictureBox : public QFrame {
public:
    PictureBox(QWidget* parent, const QString& name, QRect twips);

    // Outer size in twips, border included.
    float Width() const { return static_cast<float>(width() * TwipsPerPixel); }
    float Height() const { return static_cast<float>(height() * TwipsPerPixel); }

    int BackColor() const { return backColor_; }
    void SetBackColor(int color);
    void Cls();
    // Twips from the inside of the border. A circle never shrinks below one device pixel.
    void Circle(float x, float y, float radius, int color);
    void Line(float x1, float y1, float x2, float y2, int color);
    void Flush();

    // What is drawn so far, in device pixels.
    QImage Snapshot();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter& Painter(int color, bool antialiased, bool filled);
    void Touch(const QRectF& logical);

    QImage image_;
    QPainter painter_;
    QRect dirty_;
    int backColor_ = ButtonFace;
};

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

// Ends the program with the exit status; tests replace the ending.
void EndProgram(int exitCode);
void SetProgramEnd(std::function<void(int)> end);

}  // namespace ui
