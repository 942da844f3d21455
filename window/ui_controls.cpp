// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTranslator>

#include <memory>

namespace ui {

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

bool LoadQtTranslation() {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
    return true;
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

namespace {

bool IsReturn(const QKeyEvent* event) {
    const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && others == Qt::NoModifier;
}

// The same key as Space, for QAbstractButton's own handling of it.
QKeyEvent AsSpace(const QKeyEvent* event) {
    return QKeyEvent(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), event->isAutoRepeat());
}

}  // namespace

void CommandButton::keyPressEvent(QKeyEvent* event) {
    if (!IsReturn(event)) return QPushButton::keyPressEvent(event);
    QKeyEvent space = AsSpace(event);
    QPushButton::keyPressEvent(&space);
    event->setAccepted(space.isAccepted());
}

void CommandButton::keyReleaseEvent(QKeyEvent* event) {
    if (!IsReturn(event)) return QPushButton::keyReleaseEvent(event);
    QKeyEvent space = AsSpace(event);
    QPushButton::keyReleaseEvent(&space);
    event->setAccepted(space.isAccepted());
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

}  // namespace ui
