#include "ui.h"

#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QMessageBox>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

std::function<Answer(const Message&)> answerer;
std::function<void(int)> programEnd;
std::vector<QMessageBox*> openBoxes;

int ToPixels(int twips) { return (twips + TwipsPerPixel / 2) / TwipsPerPixel; }

void Place(QWidget* widget, const QString& name, QRect twips) {
    widget->setObjectName(name);
    widget->setGeometry(twips);
}

}  // namespace

QRect Twips(int left, int top, int width, int height) {
    return {ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height)};
}

QColor ToQColor(int color) {
    if (color < 0) {
        const QPalette palette = QApplication::palette();
        switch (color & 0xFF) {
        case 0:
        case 15: return palette.color(QPalette::Button);
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::Text);
        default: return palette.color(QPalette::WindowText);
        }
    }
    return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
}

bool Enabled(const QWidget* control) { return !control->testAttribute(Qt::WA_ForceDisabled); }

QFont WindowFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels, like the layout; narrowed, since the layout was drawn for a narrower face.
    font.setPixelSize(10);
    font.setStretch(90);
    return font;
}

void SetUpApplication() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(WindowFont());
    // Unloading the window ends the program, with its own exit status.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.veldarin.Veldarin"));
}

char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80) return static_cast<char>(point[0].unicode());
    return '.';
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TextBox::TextBox(QWidget* parent, const QString& name, QRect twips, const QString& text) : QLineEdit(text, parent) {
    Place(this, name, twips);
}

QString TextBox::Text() const { return hasPending_ ? FromUtf8(pending_) : text(); }

void TextBox::SetText(const QString& text) {
    hasPending_ = false;
    setText(text);
}

void TextBox::SetTextLater(std::string_view text) {
    pending_.assign(text);
    hasPending_ = true;
}

void TextBox::Flush() {
    if (!hasPending_) return;
    hasPending_ = false;
    setText(FromUtf8(pending_));
    // A long number shows its leading digits, not its tail.
    setCursorPosition(0);
}

void TextBox::SetBackColor(int color) {
    backColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, ToQColor(color));
    setPalette(p);
}

void TextBox::SetForeColor(int color) {
    foreColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Text, ToQColor(color));
    setPalette(p);
}

void TextBox::SetFontBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

Label::Label(QWidget* parent, const QString& name, QRect twips, const QString& caption) : QLabel(caption, parent) {
    Place(this, name, twips);
}

CommandButton::CommandButton(QWidget* parent, const QString& name, QRect twips, const QString& caption)
    : QPushButton(caption, parent) {
    Place(this, name, twips);
}

OptionButton::OptionButton(QWidget* parent, const QString& name, QRect twips, const QString& caption)
    : QRadioButton(caption, parent) {
    Place(this, name, twips);
    setAutoExclusive(false);
}

Frame::Frame(QWidget* parent, const QString& name, QRect twips, const QString& caption) : QGroupBox(caption, parent) {
    Place(this, name, twips);
}

TabContainer::TabContainer(QWidget* parent, const QString& name, QRect twips, const QString& caption0,
                           const QString& caption1)
    : QWidget(parent) {
    Place(this, name, twips);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i] = new QWidget(this);
        pages_[i]->setObjectName(name + QStringLiteral("_page%1").arg(i));
        pages_[i]->setGeometry(rect());
    }
    bar_ = new QTabBar(this);
    bar_->setObjectName(name + QStringLiteral("_tabs"));
    bar_->setDrawBase(false);
    bar_->setExpanding(true);
    bar_->addTab(caption0);
    bar_->addTab(caption1);
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    bar_->raise();
    connect(bar_, &QTabBar::currentChanged, this, &TabContainer::BarChanged);
    Sync();
}

void TabContainer::SetTab(int index) {
    current_ = index;
    Sync();
}

void TabContainer::SetTabEnabled(int index, bool available) {
    available_[static_cast<std::size_t>(index)] = available;
    Sync();
}

void TabContainer::BarChanged(int index) {
    if (syncing_) return;
    if (index >= 0 && index < 2 && available_[static_cast<std::size_t>(index)]) current_ = index;
    Sync();
}

// QTabBar moves off a tab that is disabled while current; the container's own page wins.
void TabContainer::Sync() {
    syncing_ = true;
    for (int i = 0; i < 2; ++i) bar_->setTabEnabled(i, available_[static_cast<std::size_t>(i)]);
    bar_->setCurrentIndex(current_);
    syncing_ = false;
    for (int i = 0; i < 2; ++i) pages_[static_cast<std::size_t>(i)]->setVisible(i == current_);
}

void TabContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    option.rect = QRect(0, bar_->height() - overlap, width(), height() - bar_->height() + overlap);
    option.shape = QTabBar::RoundedNorth;
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option.tabBarSize = bar_->size();
    option.tabBarRect = bar_->geometry();
    option.selectedTabRect = bar_->tabRect(bar_->currentIndex()).translated(bar_->pos());
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, this);
}

Slider::Slider(QWidget* parent, const QString& name, QRect twips) : QSlider(Qt::Horizontal, parent) {
    Place(this, name, twips);
    setRange(0, 10);
    setSingleStep(1);
    setPageStep(5);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
}

PictureBox::PictureBox(QWidget* parent, const QString& name, QRect twips) : QFrame(parent) {
    Place(this, name, twips);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Cls();
}

void PictureBox::SetBackColor(int color) {
    backColor_ = color;
    Cls();
}

void PictureBox::Cls() {
    if (painter_.isActive()) painter_.end();
    const qreal dpr = devicePixelRatioF();
    const QSize size = contentsRect().size() * dpr;
    if (image_.size() != size || image_.devicePixelRatio() != dpr) {
        image_ = QImage(size, QImage::Format_RGB32);
        image_.setDevicePixelRatio(dpr);
    }
    image_.fill(ToQColor(backColor_));
    dirty_ = QRect();
    update();
}

QPainter& PictureBox::Painter(int color, bool antialiased, bool filled) {
    if (!painter_.isActive()) painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing, antialiased);
    const QColor c = ToQColor(color);
    if (filled) {
        if (painter_.pen().style() != Qt::NoPen) painter_.setPen(Qt::NoPen);
        if (painter_.brush().color() != c || painter_.brush().style() != Qt::SolidPattern) painter_.setBrush(c);
    } else {
        if (painter_.pen().style() == Qt::NoPen || painter_.pen().color() != c) painter_.setPen(QPen(c, 1));
        if (painter_.brush().style() != Qt::NoBrush) painter_.setBrush(Qt::NoBrush);
    }
    return painter_;
}

void PictureBox::Touch(const QRectF& logical) { dirty_ |= logical.toAlignedRect().adjusted(-1, -1, 1, 1); }

void PictureBox::Circle(float x, float y, float radius, int color) {
    const qreal devicePixel = 1 / image_.devicePixelRatio();
    const qreal r = static_cast<qreal>(radius) / TwipsPerPixel;
    const QPointF centre(static_cast<qreal>(x) / TwipsPerPixel, static_cast<qreal>(y) / TwipsPerPixel);
    if (r < devicePixel) {
        // Smaller than a pixel, as every trajectory point is: a dot one device pixel in radius.
        Painter(color, true, true).drawEllipse(centre, devicePixel, devicePixel);
        Touch(QRectF(centre.x() - devicePixel, centre.y() - devicePixel, 2 * devicePixel, 2 * devicePixel));
        return;
    }
    Painter(color, true, false).drawEllipse(centre, r, r);
    Touch(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
}

void PictureBox::Line(float x1, float y1, float x2, float y2, int color) {
    const QPointF a(static_cast<qreal>(x1) / TwipsPerPixel, static_cast<qreal>(y1) / TwipsPerPixel);
    const QPointF b(static_cast<qreal>(x2) / TwipsPerPixel, static_cast<qreal>(y2) / TwipsPerPixel);
    Painter(color, false, false).drawLine(a, b);
    Touch(QRectF(a, b).normalized());
}

void PictureBox::Flush() {
    if (painter_.isActive()) painter_.end();
    if (dirty_.isEmpty()) return;
    update(dirty_.translated(contentsRect().topLeft()) & rect());
    dirty_ = QRect();
}

QImage PictureBox::Snapshot() {
    if (painter_.isActive()) painter_.end();
    return image_;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (painter_.isActive()) painter_.end();
    QPainter p(this);
    const QRect inner = contentsRect();
    const QRect area = event->rect() & inner;
    if (!area.isEmpty()) {
        const qreal dpr = image_.devicePixelRatio();
        const QRectF source(QPointF(area.topLeft() - inner.topLeft()) * dpr, QSizeF(area.size()) * dpr);
        p.drawImage(QRectF(area), image_, source);
    }
    drawFrame(&p);
}

// Modal by filtering input rather than by Qt's modality: Qt drops a close request to a
// window that a modal box blocks, and closing the window must end the program always.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(const QWidget* box) : box_(box) { qApp->installEventFilter(this); }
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
            return widget && widget->window() != box_;
        }
        default: return false;
        }
    }

private:
    const QWidget* box_;
};

Answer MsgBox(QWidget* parent, const QString& prompt, const QString& title, Buttons buttons, Icon icon) {
    if (answerer) return answerer(Message{prompt, title, buttons, icon});

    const QMessageBox::Icon qtIcon = icon == Icon::Critical   ? QMessageBox::Critical
                                     : icon == Icon::Question ? QMessageBox::Question
                                                              : QMessageBox::NoIcon;
    const QMessageBox::StandardButtons qtButtons =
        buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    // The program ends its lines with a bare CR, which Qt does not break on.
    QMessageBox box(qtIcon, title, QString(prompt).replace(QLatin1Char('\r'), QLatin1Char('\n')), qtButtons, parent);
    if (buttons == Buttons::YesNo) box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::NonModal);

    InputBlocker blocker(&box);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    openBoxes.push_back(&box);
    box.show();
    box.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    std::erase(openBoxes, &box);
    if (buttons == Buttons::Ok) return Answer::Ok;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
}

void SetAnswerer(std::function<Answer(const Message&)> a) { answerer = std::move(a); }

void CloseMessageBoxes() {
    for (QMessageBox* box : std::vector<QMessageBox*>(openBoxes)) box->done(0);
}

void EndProgram(int exitCode) {
    if (programEnd)
        programEnd(exitCode);
    else
        QCoreApplication::exit(exitCode);
}

void SetProgramEnd(std::function<void(int)> end) { programEnd = std::move(end); }

}  // namespace ui
