// SPDX-License-Identifier: GPL-3.0-or-later
#include "frm_main.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMoveEvent>
#include <QScreen>
#include <QTabBar>

#include <algorithm>
#include <vector>

#include "chart_window.h"
#include "data_out.h"
#include "event_gate.h"
#include "example_flight.h"
#include "flight_run.h"
#include "graf.h"
#include "input_boxes.h"
#include "message_box.h"
#include "number_text.h"
#include "program.h"
#include "time_text.h"

namespace {

QString Indexed(const char* name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index); }

std::size_t At(int index) { return static_cast<std::size_t>(index); }
std::size_t At(double counter) { return static_cast<std::size_t>(counter); }

// The window's words for the ends of a run, in the order of sim::RunEnd's flight ends.
struct EndMessage {
    sim::RunEnd end;
    const char* text;
    const char* title;
    ui::Icon icon;
};

constexpr EndMessage EndMessages[] = {
    {sim::RunEnd::OutOfFuel, "Закончилось топливо!", "Ошибка...", ui::Icon::Critical},
    {sim::RunEnd::TargetRadius, "Вы достигли плановой высоты!", "Внимание!", ui::Icon::None},
    {sim::RunEnd::TimeLimit, "Расчет закончен!", "Расчет...", ui::Icon::None},
    {sim::RunEnd::Fault, "Программа выполнила недопустимую операцию и будет завершена!", "Внимание!",
     ui::Icon::Critical},
};

// Rows of the input pages, 360 twips apart.
constexpr int FirstRowTop = 480;
constexpr int RowPitch = 360;

}  // namespace

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Вельдарин"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ui::Twips(0, 0, 6120, 8535).size());
    QIcon icon;
    icon.addFile(QStringLiteral(":/veldarin/icon-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/veldarin/icon-32.png"), QSize(32, 32));
    setWindowIcon(icon);
    PlaceOnScreen();

    CreateControls();
    dataOut_ = std::make_unique<DataOut>(this, *Picture1, points_);
    Form_Load();
    // The window opens ready to fly the example: Return flies it.
    btnStart->setFocus();
}

frmMain::~frmMain() = default;

// Centres the frame, title bar included, on the screen's free area, but never lets its
// top-left corner leave it: on a small screen the title bar and close button stay in reach.
void frmMain::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    const QPoint centred = area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2);
    move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

void frmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window manager's frame has its size only once it is there.
    if (!framed_ && frameGeometry().size() != size()) {
        framed_ = true;
        PlaceOnScreen();
    }
}

void frmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus mark shows from the start, not only once Tab has been pressed.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void frmMain::CreateControls() {
    frmAcceleration = new ui::Frame(this, "frmAcceleration", ui::Twips(120, 120, 2415, 975), "Выберите ускорение:");
    optThrust[0] =
        new ui::OptionButton(frmAcceleration, "optThrust_0", ui::Twips(120, 240, 2175, 285), "Постоянное ускорение");
    optThrust[1] = new ui::OptionButton(this, "optThrust_1", ui::Twips(240, 720, 2175, 285), "Переменное ускорение");

    frmControl = new ui::Frame(this, "frmControl", ui::Twips(120, 1200, 2415, 2055), "Управление");
    btnStart = new ui::CommandButton(frmControl, "btnStart", ui::Twips(120, 360, 2175, 375), "Старт");
    btnStop = new ui::CommandButton(frmControl, "btnStop", ui::Twips(120, 840, 2175, 375), "Стоп");
    Label1 = new ui::Label(frmControl, "Label1", ui::Twips(120, 1320, 735, 255), "Точность:");
    sldAccurance = new ui::Slider(frmControl, "sldAccurance", ui::Twips(960, 1320, 1335, 255));
    Label3 = new ui::Label(frmControl, "Label3", ui::Twips(120, 1680, 1095, 255), "Дискр-сть:");
    sldDiscret = new ui::Slider(frmControl, "sldDiscret", ui::Twips(960, 1680, 1335, 255));

    SSTabAccel = new ui::TabContainer(this, "SSTabAccel", ui::Twips(2640, 120, 3375, 3135), "Постоянное", "Переменное");
    int rowOnPage[2] = {0, 0};
    for (const ui::InputBoxRow& row : ui::InputBoxes) {
        const int pageIndex = static_cast<int>(row.page);
        QWidget* page = SSTabAccel->Page(pageIndex);
        const int top = FirstRowTop + RowPitch * rowOnPage[pageIndex]++;
        const int labelWidth = row.page == ui::ThrustPage::Const ? 1245 : 1250;
        lbInput[At(row.label)] =
            new ui::Label(page, Indexed("lbInput", row.label), ui::Twips(240, top, labelWidth, 255), row.caption);
        txtInput[At(row.box)] =
            new ui::TextBox(page, Indexed("txtInput", row.box), ui::Twips(1680, top, 1500, 285), "Text1");
    }

    frmOutput = new ui::Frame(this, "frmOutput", ui::Twips(2640, 120, 3375, 3135), "Результаты расчетов");
    lbOut[0] = new ui::Label(frmOutput, "lbOut_0", ui::Twips(120, 360, 1455, 255), "Time (hh:mm:ss)");
    Text1[0] = new ui::TextBox(frmOutput, "Text1_0", ui::Twips(1680, 360, 1500, 285), "Text1");
    lbOut[1] = new ui::Label(frmOutput, "lbOut_1", ui::Twips(120, 720, 975, 255), "Radius, m");
    Text1[1] = new ui::TextBox(frmOutput, "Text1_1", ui::Twips(1680, 720, 1500, 285), "Text1");
    Label2[2] = new ui::Label(frmOutput, "Label2_2", ui::Twips(120, 1080, 975, 255), "V, m/s");
    Text1[2] = new ui::TextBox(frmOutput, "Text1_2", ui::Twips(1680, 1080, 1500, 285), "Text1");
    for (ui::TextBox* box : Text1) {
        box->SetLocked(true);
        box->SetBackColor(ui::ScrollBars);
    }

    Picture1 = new ui::PictureBox(this, "Picture1", ui::Twips(120, 3360, 5895, 5055));
    setUp_ = {{frmAcceleration, optThrust[0], optThrust[1]}, {sldAccurance, sldDiscret, Label1, Label3}};

    std::vector<QWidget*> focus = {optThrust[0], optThrust[1], btnStart, btnStop, sldAccurance, sldDiscret,
                                   SSTabAccel->Bar()};
    for (const ui::InputBox box : ui::InputFocusOrder) focus.push_back(txtInput[At(box)]);
    focus.insert(focus.end(), Text1.begin(), Text1.end());
    for (std::size_t i = 1; i < focus.size(); ++i) setTabOrder(focus[i - 1], focus[i]);

    for (int i = 0; i < 2; ++i) connect(optThrust[At(i)], &QAbstractButton::clicked, this, [this, i] { optThrust_Click(i); });
    for (int i = ui::FirstInputBox; i <= ui::LastInputBox; ++i)
        connect(txtInput[At(i)], &QLineEdit::textChanged, this, [this, i] { txtInput_Change(i); });
    connect(btnStart, &QAbstractButton::clicked, this, &frmMain::btnStart_Click);
    connect(btnStop, &QAbstractButton::clicked, this, &frmMain::btnStop_Click);
}

void frmMain::Form_Load() {
    fp.ConstAccelMode = sim::BoolTrue;
    StopRequested = sim::BoolFalse;
    Initialization();
    PresetSettingsLoad();
}

void frmMain::Initialization() {
    frmOutput->setVisible(false);
    optThrust[0]->SetValue(true);
    optThrust[1]->SetValue(false);
    SSTabAccel->SetTabEnabled(0, true);
    SSTabAccel->SetTab(0);
    SSTabAccel->SetTabEnabled(1, false);
    btnStop->setEnabled(false);
    btnStart->SetCaption("Старт");
    sldAccurance->setEnabled(true);
    sldAccurance->setValue(sim::example::AccuracySlider);
    sldDiscret->setEnabled(true);
    sldDiscret->setValue(sim::example::DiscretSlider);
    ReadyToStart = sim::BoolTrue;
    Picture1->setEnabled(false);
    Picture1->SetBackColor(ui::White);
}

void frmMain::PresetSettingsLoad() {
    const char separator = ui::DecimalSeparator();
    for (const ui::InputBoxRow& row : ui::InputBoxes)
        txtInput[At(row.box)]->SetText(QString::fromStdString(sim::NumberToText(row.Example(), separator)));
}

void frmMain::optThrust_Click(int Index) {
    const bool constant = Index == 0;
    fp.ConstAccelMode = constant ? sim::BoolTrue : sim::BoolFalse;
    optThrust[0]->SetValue(constant);
    optThrust[1]->SetValue(!constant);
    SSTabAccel->SetTabEnabled(0, constant);
    SSTabAccel->SetTab(constant ? 0 : 1);
    SSTabAccel->SetTabEnabled(1, !constant);
}

void frmMain::Check() {
    const char separator = ui::DecimalSeparator();
    ErrCount = 0;
    for (Counter = ui::FirstInputBox; Counter <= ui::LastInputBox; ++Counter) {
        if (!sim::IsNumeric(txtInput[At(Counter)]->Text().toStdString(), separator)) {
            ++ErrCount;
            ErrMark(static_cast<std::uint8_t>(Counter));
        }
    }
    for (Counter = ui::FirstInputBox; Counter <= ui::LastInputBox; ++Counter) {
        const auto value = sim::TextToNumber(txtInput[At(Counter)]->Text().toStdString(), separator);
        if (value && *value < 0) {
            ++ErrCount;
            ErrMark(static_cast<std::uint8_t>(Counter));
        }
    }
    if (ErrCount != 0) {
        const QString prompt = QStringLiteral("Внимание! В исходных данных есть ошибка(-и)! ") + QChar(13) +
                               QStringLiteral("Всего ") + QString::number(ErrCount) +
                               QStringLiteral(" ошибки (-ок).") + QChar(13) + QStringLiteral("Пожалуйста, исправьте!") +
                               QChar(13) + QStringLiteral("Внимание! Логические ошибки не отслеживаются!");
        ui::MsgBox(this, prompt, QStringLiteral("Ошибки во введенных данных!"));
    }
}

void frmMain::ErrMark(std::uint8_t Err) {
    ui::TextBox* box = txtInput[Err];
    box->SetBackColor(ui::Red);
    box->SetForeColor(ui::White);
    box->SetFontBold(true);
}

void frmMain::txtInput_Change(int Index) {
    ui::TextBox* box = txtInput[At(Index)];
    if (box->BackColor() == ui::Red) {
        box->SetBackColor(ui::White);
        box->SetForeColor(ui::Black);
        box->SetFontBold(false);
    }
}

ui::InputTexts frmMain::CurrentInputTexts() const {
    ui::InputTexts texts;
    for (int i = ui::FirstInputBox; i <= ui::LastInputBox; ++i) texts[At(i)] = txtInput[At(i)]->Text().toStdString();
    return texts;
}

bool frmMain::ReadInputs() {
    const auto inputs = ui::InputsFromTexts(CurrentInputTexts(), fp.ConstAccelMode == sim::BoolTrue,
                                            sldAccurance->value(), ui::DecimalSeparator());
    return inputs && sim::Read(fp, *inputs);
}

void frmMain::btnStart_Click() {
    // A click handled in the same pass as a confirmed stop finds Start enabled while
    // the stopped run is still on the stack.
    if (running_) return;
    if (ReadyToStart != sim::BoolTrue) {
        RefreshForm();
        return;
    }
    Check();
    if (ErrCount != 0) return;
    if (!ReadInputs()) {
        ui::MsgBox(this,
                   QStringLiteral("Тяга выходит за пределы допустимых чисел.") + QChar(13) +
                       QStringLiteral("Уменьшите ускорение, расход топлива или скорость истечения."),
                   QStringLiteral("Ошибки во введенных данных!"));
        return;
    }
    points_.Clear(fp);
    dataOut_->DropCharts();
    AllEnable();
    // Start is disabled now: Space should ask the Stop question, not fall on a result box.
    btnStop->setFocus();
    Picture1->Cls();
    GrafDraw(false, 0, 0);

    running_ = true;
    separator_ = ui::DecimalSeparator();
    shownAt_ = gate::Now();
    textsPending_ = false;
    sim::FlightRun run(fp, sldDiscret->value(), *this);
    const sim::RunEnd end = run.MainCalculation();
    if (!unloaded_) {
        const bool constant = fp.ConstAccelMode == sim::BoolTrue;
        if (const auto inputs = ui::InputsFromTexts(CurrentInputTexts(), constant, sldAccurance->value(), separator_))
            points_.SetTitle(ChartTitle(constant, *inputs, sldDiscret->value(), end, points_.EndTime(), separator_));
        EndRun(end);
    }
    running_ = false;
    if (unloaded_) {
        // Closed during the run: the run has unwound and left its exit status.
        ui::EndProgram(exitCode_);
        return;
    }
    ShowPending(true);
    btnStart->setFocus();
}

void frmMain::btnStop_Click() {
    if (!ui::Enabled(btnStop)) return;
    ShowPending(true);
    const ui::Answer answer = ui::MsgBox(this, QStringLiteral("Прекратить расчет?"),
                                         QStringLiteral("Расчет преостановлен пользователем..."), ui::Buttons::YesNo,
                                         ui::Icon::Question);
    if (unloaded_ || answer != ui::Answer::Yes) return;
    StopRequested = sim::BoolTrue;
    btnStop->setEnabled(false);
    RefreshForm();
}

void frmMain::AllEnable() { LockSetUp(true); }

void frmMain::RefreshForm() {
    LockSetUp(false);
    btnStart->SetCaption("Старт");
    ReadyToStart = sim::BoolTrue;
    Picture1->Cls();
}

void frmMain::LockSetUp(bool locked) {
    for (QWidget* control : setUp_.model) control->setEnabled(!locked);
    btnStart->setEnabled(!locked);
    btnStop->setEnabled(locked);
    frmOutput->setVisible(locked);
    SSTabAccel->setVisible(!locked);
    for (QWidget* control : setUp_.sliders) control->setEnabled(!locked);
}

void frmMain::GrafDraw(bool IsGraf, double XforDraw, double YforDraw) {
    const graf::DrawOps ops =
        graf::GrafDrawOps(IsGraf, XforDraw, YforDraw, Picture1->Width(), Picture1->Height(), fp.RadiusBgn, fp.RadiusEnd);
    for (int i = 0; i < ops.count; ++i) {
        const graf::DrawOp& op = ops.op[At(i)];
        if (op.kind == graf::DrawOp::Circle)
            Picture1->Circle(op.x1, op.y1, op.x2, op.color);
        else
            Picture1->Line(op.x1, op.y1, op.x2, op.y2, op.color);
    }
}

void frmMain::OutputPoint(double time, const sim::StateVector& state, double radius, double speed) {
    GrafDraw(true, state[sim::PosX], state[sim::PosY]);
    points_.Add(time, state, radius, speed);
    latest_ = {time, radius, speed};
    textsPending_ = true;
}

void frmMain::CrossingPoint(double time, const sim::StateVector& state) { points_.AddCrossing(time, state); }

void frmMain::EndRun(sim::RunEnd end) {
    switch (end) {
    case sim::RunEnd::Stopped: return;  // the Stop handler has set the window already
    case sim::RunEnd::Surface: return;  // the window sets no surface
    case sim::RunEnd::TargetOrbit: return;  // nor a target orbit
    case sim::RunEnd::LawEnd: return;       // nor a steering law
    case sim::RunEnd::Fault:
        ShowEndMessage(end);
        Unload();
        return;
    case sim::RunEnd::OutOfFuel:
    case sim::RunEnd::TargetRadius:
    case sim::RunEnd::TimeLimit:
        btnStart->SetCaption("Новый расчет");
        ReadyToStart = sim::BoolFalse;
        btnStart->setEnabled(true);
        btnStop->setEnabled(false);
        ShowEndMessage(end);
        return;
    }
}

void frmMain::ShowEndMessage(sim::RunEnd end) {
    if (unloaded_) return;
    ShowPending(true);
    for (const EndMessage& m : EndMessages)
        if (m.end == end) ui::MsgBox(this, ui::FromUtf8(m.text), ui::FromUtf8(m.title), ui::Buttons::Ok, m.icon);
}

bool frmMain::Poll() {
    const std::int64_t now = gate::Now();
    gate::ProcessEvents(now);
    if (unloaded_) return true;
    if (now - shownAt_ >= ShowIntervalNs) ShowPending(false);
    if (StopRequested != sim::BoolTrue) return false;
    StopRequested = sim::BoolFalse;
    return true;
}

void frmMain::ShowPending(bool paintNow) {
    if (textsPending_) {
        textsPending_ = false;
        sim::ConvertTimeToTime(latest_.time, separator_, timeText_);
        Text1[0]->SetTextLater(timeText_);
        sim::NumberToText(latest_.radius, separator_, radiusText_);
        Text1[1]->SetTextLater(radiusText_);
        sim::NumberToText(latest_.speed, separator_, speedText_);
        Text1[2]->SetTextLater(speedText_);
    }
    for (ui::TextBox* box : Text1) box->Flush();
    Picture1->Flush();
    if (paintNow && isVisible()) repaint();
    shownAt_ = gate::Now();
}

void frmMain::Unload() {
    exitCode_ = 1;
    close();
    Form_Unload();
}

void frmMain::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_Unload();
}

void frmMain::contextMenuEvent(QContextMenuEvent* event) {
    // Never during a run, and only once a run has left points.
    if (running_ || points_.empty() || !Picture1->geometry().contains(event->pos())) return;
    event->accept();
    // Finished: the picture still shows the run; RefreshForm has cleared it otherwise.
    dataOut_->ShowMenu(event->globalPos(), ReadyToStart != sim::BoolTrue);
}

void frmMain::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    ui::CloseMessageBoxes();
    dataOut_->CloseCharts();
    // A run still on the stack ends the program when it has unwound, so that a window
    // closed while the run-error message is open still ends it as failed.
    if (!running_) ui::EndProgram(exitCode_);
}
