// SPDX-License-Identifier: GPL-3.0-or-later
// The window under a real window manager (openbox on Xvfb) in a Russian session,
// driven with the real mouse and keyboard through xdotool.

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "frm_main.h"
#include "window_fixture.h"

namespace {

bool Xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

bool ClickAt(const QWidget* widget, QPoint at) {
    const QPoint p = widget->mapToGlobal(at);
    return Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

// The width the X server gives the window, as xwininfo reports it.
int XWidth(WId id) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {"-id", QString::number(id)});
    xwininfo.waitForFinished();
    const auto match = QRegularExpression(QStringLiteral("Width: (\\d+)")).match(QString::fromLocal8Bit(xwininfo.readAll()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}  // namespace

TEST(WindowManager, StartThenSpaceAsksInRussianAndAClickOnTheWindowLeavesTheKeysWithTheBox) {
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    ASSERT_EQ(QLocale().language(), QLocale::Russian);
    ui::SetAnswerer({});
    std::vector<int> programEnds;
    ui::SetProgramEnd([&](int code) { programEnds.push_back(code); });

    frmMain window;
    WindowProbe w(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Space once the run is under way: it works the button with the focus.
    bool spaceSent = false;
    QTimer space;
    QObject::connect(&space, &QTimer::timeout, [&] {
        if (!window.Running() || spaceSent) return;
        spaceSent = true;
        Xdotool({"key", "space"});
    });
    space.start(50);

    QString title, yes, no;
    int width = -1;
    bool openAfterReturn = false;
    WhenBoxShows([&](QMessageBox* box) {
        QTest::qWait(300);  // mapped and framed
        title = box->windowTitle();
        // Some other box when Space missed Stop.
        if (QAbstractButton* button = box->button(QMessageBox::Yes)) yes = button->text();
        if (QAbstractButton* button = box->button(QMessageBox::No)) no = button->text();
        width = XWidth(box->winId());
        ClickAt(w.Picture1, {60, 60});
        QTest::qWait(300);
        Xdotool({"key", "Return"});
        QPointer<QMessageBox> still(box);
        QTest::qWait(500);
        if (still && still->isVisible()) {
            openAfterReturn = true;
            still->done(0);
        }
    });
    ASSERT_TRUE(ClickAt(w.btnStart, w.btnStart->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(spaceSent && !window.Running(), 30'000);
    space.stop();

    EXPECT_EQ(title, QString("Расчет преостановлен пользователем..."));
    EXPECT_EQ(yes, QString("&Да"));
    EXPECT_EQ(no, QString("&Нет"));
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 90);
    EXPECT_FALSE(openAfterReturn) << "Return after a click on the window did not reach the box";
    // Return answered Yes: the run stopped and the set-up is back.
    EXPECT_TRUE(w.SSTabAccel->isVisible());
    EXPECT_EQ(w.btnStart->Caption(), QString("Старт"));
    EXPECT_TRUE(programEnds.empty());
    ui::SetProgramEnd({});
}

namespace {

// A property of a window as xprop prints it, after its " = ".
QString XProperty(WId id, const char* name) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-id", QString::number(id), QString::fromLatin1(name)});
    xprop.waitForFinished();
    const QString out = QString::fromLocal8Bit(xprop.readAll()).trimmed();
    const auto at = out.indexOf(QStringLiteral(" = "));
    return at < 0 ? QString() : out.mid(at + 3);
}

}  // namespace

// The title bar has a close button only. The window asks for it with the Motif hints (no
// minimise or maximise function or decoration), which the window managers that draw such
// buttons honour, and with a fixed size (WM_NORMAL_HINTS' least and largest size alike),
// for which openbox, which keeps its minimise button whatever the Motif hints say, allows
// no resizing and no maximising (its maximise button is drawn disabled beside it).
TEST(WindowManager, TheWindowAsksForNoMinimiseNorMaximise) {
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    frmMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(200);
    const QStringList motif = XProperty(window.winId(), "_MOTIF_WM_HINTS").split(QStringLiteral(", "));
    ASSERT_EQ(motif.size(), 5) << motif.join(' ').toStdString();
    bool ok = false;
    const unsigned flags = motif[0].toUInt(&ok, 16), functions = motif[1].toUInt(&ok, 16),
                   decorations = motif[2].toUInt(&ok, 16);
    constexpr unsigned FunctionsGiven = 1, DecorationsGiven = 2;
    constexpr unsigned FunctionMinimise = 8, FunctionMaximise = 16, FunctionClose = 32;
    constexpr unsigned DecorTitle = 8, DecorMinimise = 32, DecorMaximise = 64;
    EXPECT_EQ(flags & (FunctionsGiven | DecorationsGiven), FunctionsGiven | DecorationsGiven);
    EXPECT_EQ(functions & (FunctionMinimise | FunctionMaximise | FunctionClose), FunctionClose);
    EXPECT_EQ(decorations & (DecorTitle | DecorMinimise | DecorMaximise), DecorTitle);
    const QString allowed = XProperty(window.winId(), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << allowed.toStdString();
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(allowed.contains(QString::fromLatin1(action))) << action;
}

// The window opens with the focus on Start, and the real Return key starts the flight.
TEST(WindowManager, ReturnAtStartUpFliesTheFlight) {
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    ui::SetAnswerer({});
    frmMain window;
    WindowProbe w(window);
    w.txtInput[ui::RadiusEndConst]->setText(QStringLiteral("6578200"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(200);
    ASSERT_EQ(QApplication::focusWidget(), w.btnStart);
    QString endMessage;
    WhenBoxShows([&](QMessageBox* box) {
        endMessage = box->text();
        box->done(0);
    });
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(!endMessage.isEmpty(), 10'000);
    EXPECT_EQ(endMessage, QString("Вы достигли плановой высоты!"));
    EXPECT_EQ(w.btnStart->Caption(), QString("Новый расчет"));
}
