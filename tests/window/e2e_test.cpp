// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a real window on an X server (Xvfb), driven as a person would: clicks
// on the buttons, answers read off the screen's message boxes, the window closed by its
// close button's message, sent by another client as a window manager would.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

#include "frm_main.h"
#include "number_text.h"
#include "pixels.h"
#include "window_fixture.h"

namespace {

// The plot as the X server has it on screen, inside the picture's border.
QImage PlotOnScreen(const WindowProbe& w) {
    const QRect area = w.Picture1->geometry().adjusted(2, 2, -2, -2);
    return w.window.screen()->grabWindow(w.window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

int DarkOnScreen(const WindowProbe& w) { return DarkPixels(PlotOnScreen(w)); }

bool AnyBoxOpen() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(top) && top->isVisible()) return true;
    return false;
}

double Number(const QString& text) {
    return sim::TextToNumber(text.toStdString(), ui::DecimalSeparator()).value_or(-1);
}

// What the window shows and holds when its close request arrives.
class AtClose : public QObject {
public:
    explicit AtClose(const WindowProbe& w) : w_(w) { w.window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && !seen) {
            seen = true;
            points = w_.window.Points().size();
            for (ui::TextBox* field : w_.Text1) results << field->Text();
        }
        return false;
    }
    bool seen = false;
    std::size_t points = 0;
    QStringList results;

private:
    const WindowProbe& w_;
};

}  // namespace

TEST(EndToEnd, StartFinishRestartStopAndCloseDuringARun) {
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    ui::SetAnswerer({});
    ui::SetProgramEnd({});

    frmMain window;
    WindowProbe w(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    EXPECT_EQ(DarkOnScreen(w), 0);

    // Whatever hangs, the window closes and everything unwinds.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "timed out";
        ui::CloseMessageBoxes();
        window.close();
        QCoreApplication::exit(99);
    });
    watchdog.start(100'000);

    // 1. The example flight to its end message.
    std::vector<int> plotGrowth;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { plotGrowth.push_back(DarkOnScreen(w)); });
    QString endMessage;
    QStringList results;
    std::set<QRgb> plotColours;
    WhenBoxShows([&](QMessageBox* box) {
        sampler.stop();
        plotColours = Colours(PlotOnScreen(w));
        endMessage = box->text();
        for (ui::TextBox* field : w.Text1) results << field->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    // The example flight takes a few tenths of a second in the window.
    sampler.start(20);
    QTest::mouseClick(w.btnStart, Qt::LeftButton);

    EXPECT_EQ(endMessage, QString("Вы достигли плановой высоты!"));
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0], QString("1308:52:16") + QChar::fromLatin1(ui::DecimalSeparator()) + "000");
    EXPECT_GT(Number(results[1]), 42221790);
    EXPECT_LT(Number(results[1]), 42300000);
    EXPECT_GT(Number(results[2]), 3000);
    EXPECT_LT(Number(results[2]), 3100);
    ASSERT_GE(plotGrowth.size(), 3u) << "the run was too short to watch";
    EXPECT_TRUE(std::is_sorted(plotGrowth.begin(), plotGrowth.end()));
    EXPECT_LT(plotGrowth.front(), plotGrowth.back());
    EXPECT_EQ(w.btnStart->Caption(), QString("Новый расчет"));
    // Trajectory, axes and orbits in their pure colours on white, nothing smoothed.
    EXPECT_EQ(plotColours, (std::set<QRgb>{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 255)}));

    // 2. The first click only restores the set-up layout.
    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_FALSE(AnyBoxOpen());
    EXPECT_TRUE(w.SSTabAccel->isVisible());
    EXPECT_EQ(w.btnStart->Caption(), QString("Старт"));
    EXPECT_EQ(DarkOnScreen(w), 0);

    // 3. The second starts a run, which Stop ends. With Tetta 0 the flight spirals
    // inward for a year: it is still going when Stop comes, and when the window closes.
    w.txtInput[ui::TettaConst]->setText("0");
    QString question;
    bool yesIsDefault = false;
    QTimer::singleShot(400, &window, [&] {
        WhenBoxShows([&](QMessageBox* box) {
            question = box->text() + " | " + box->windowTitle();
            yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        QTest::mouseClick(w.btnStop, Qt::LeftButton);
    });
    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    EXPECT_EQ(question, QString("Прекратить расчет? | Расчет преостановлен пользователем..."));
    EXPECT_TRUE(yesIsDefault);
    QTest::qWait(300);
    EXPECT_FALSE(AnyBoxOpen()) << "a stopped run shows no message";
    EXPECT_TRUE(w.SSTabAccel->isVisible());
    EXPECT_TRUE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_EQ(DarkOnScreen(w), 0);

    // 4. A third run, during which the window is closed: the program ends with status 0,
    // and the run makes no further output point after the close.
    AtClose atClose(w);
    bool closeSent = false;
    QTimer::singleShot(0, &window, [&] {
        QTimer::singleShot(400, &window, [&] {
            closeSent = QProcess::execute(QStringLiteral(WM_CLOSE), {QString::number(window.winId())}) == 0;
        });
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
    });
    QElapsedTimer lifetime;
    lifetime.start();
    const int exitStatus = QCoreApplication::exec();
    watchdog.stop();
    EXPECT_TRUE(closeSent);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(window.Unloaded());
    EXPECT_FALSE(window.Running());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(AnyBoxOpen());
    ASSERT_TRUE(atClose.seen);
    EXPECT_GT(atClose.points, 0u) << "closed before the run had points";
    EXPECT_EQ(window.Points().size(), atClose.points) << "the run went on after the close";
    QStringList shown;
    for (ui::TextBox* field : w.Text1) shown << field->Text();
    EXPECT_EQ(shown, atClose.results);
    EXPECT_LT(lifetime.elapsed(), 10'000);
}
