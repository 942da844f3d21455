// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "pixels.h"
#include "window_fixture.h"

namespace {

// The control settings that tell Ready, Running and Finished apart. A group whose
// members disagree reads as empty.
struct Layout {
    std::optional<bool> modeEnabled;
    bool startEnabled;
    QString startCaption;
    bool stopEnabled;
    bool outputVisible;
    bool tabsVisible;
    std::optional<bool> slidersEnabled;
    sim::Boolean ready;

    bool operator==(const Layout&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Layout& l) {
    auto group = [](std::optional<bool> g) { return g ? (*g ? "1" : "0") : "mixed"; };
    return os << "{mode " << group(l.modeEnabled) << ", start " << l.startEnabled << " \"" << l.startCaption.toStdString()
              << "\", stop " << l.stopEnabled << ", output " << l.outputVisible << ", tabs " << l.tabsVisible
              << ", sliders " << group(l.slidersEnabled) << ", ready " << l.ready << "}";
}

const Layout Ready{true, true, "Старт", false, false, true, true, sim::BoolTrue};
const Layout Running{false, false, "Старт", true, true, false, false, sim::BoolTrue};
const Layout Finished{false, true, "Новый расчет", false, true, false, false, sim::BoolFalse};

std::optional<bool> All(std::initializer_list<const QWidget*> controls) {
    const bool first = ui::Enabled(*controls.begin());
    for (const QWidget* c : controls)
        if (ui::Enabled(c) != first) return std::nullopt;
    return first;
}

Layout Capture(const WindowProbe& w) {
    return {All({w.frmAcceleration, w.optThrust[0], w.optThrust[1]}),
            ui::Enabled(w.btnStart),
            w.btnStart->Caption(),
            ui::Enabled(w.btnStop),
            !w.frmOutput->isHidden(),
            !w.SSTabAccel->isHidden(),
            All({w.sldAccurance, w.sldDiscret, w.Label1, w.Label3}),
            w.ReadyToStart};
}

}  // namespace

class RunControlTest : public WindowTest {
protected:
    // Runs act at the run's first evaluation, from inside its event processing.
    void AtFirstEvaluation(std::function<void()> act) { QTimer::singleShot(0, window.get(), std::move(act)); }

    std::vector<QString> Prompts() const {
        std::vector<QString> p;
        for (const ui::Message& m : messages) p.push_back(m.prompt);
        return p;
    }

    const QString reached = "Вы достигли плановой высоты!";
    const QString stopQuestion = "Прекратить расчет?";
    const QString runError = "Программа выполнила недопустимую операцию и будет завершена!";
};

TEST_F(RunControlTest, InvalidInputLeavesTheWindowReady) {
    Type(ui::RadiusBgnConst, "");
    Start();
    EXPECT_EQ(Capture(*w), Ready);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(CountPixels(w->Picture1->Snapshot()).dark, 0);
    EXPECT_EQ(w->Text1[0]->Text(), QString("Text1"));
}

TEST_F(RunControlTest, ARunLocksTheSetUpAndDrawsItsPlot) {
    ShortFlight();
    std::optional<Layout> beforeFirstPoint, afterFirstPoint;
    QImage plotBefore, plotAfter;
    QString textBefore;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!beforeFirstPoint) {
            beforeFirstPoint = Capture(*w);
            plotBefore = w->Picture1->Snapshot();
            textBefore = w->Text1[0]->Text();
        } else if (!window->Points().empty()) {
            afterFirstPoint = Capture(*w);
            plotAfter = w->Picture1->Snapshot();
            poll.stop();
        }
    });
    poll.start(0);

    std::optional<Layout> atEnd;
    QString shownAtEnd;
    reply = [&](const ui::Message& m) {
        atEnd = Capture(*w);
        shownAtEnd = w->Text1[0]->text();
        EXPECT_EQ(m.title, QString("Внимание!"));
        EXPECT_EQ(m.icon, ui::Icon::None);
        EXPECT_EQ(m.buttons, ui::Buttons::Ok);
        return ui::Answer::Ok;
    };
    Start();

    ASSERT_TRUE(beforeFirstPoint && afterFirstPoint);
    EXPECT_EQ(*beforeFirstPoint, Running);
    EXPECT_EQ(*afterFirstPoint, Running);
    EXPECT_EQ(textBefore, QString("Text1"));
    EXPECT_GT(CountPixels(plotBefore).red, 0);   // both orbits
    EXPECT_GT(CountPixels(plotBefore).dark, 0);  // and the axes
    EXPECT_NE(plotAfter, plotBefore);      // and a trajectory point
    EXPECT_EQ(Prompts(), std::vector<QString>{reached});
    EXPECT_EQ(atEnd, Finished);
    EXPECT_EQ(shownAtEnd, QString("00:09:36.000"));  // on screen before the message
    EXPECT_EQ(Capture(*w), Finished);
    EXPECT_FALSE(window->Running());
}

TEST_F(RunControlTest, AfterAFinishedRunTheFirstClickRestoresAndTheSecondStarts) {
    ShortFlight();
    Start();
    ASSERT_EQ(Capture(*w), Finished);
    const PixelCounts plot = CountPixels(w->Picture1->Snapshot());
    EXPECT_GT(plot.dark, 0);

    Start();
    EXPECT_EQ(Capture(*w), Ready);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(CountPixels(w->Picture1->Snapshot()).dark, 0);
    EXPECT_EQ(w->Text1[0]->Text(), QString("00:09:36.000"));  // kept while hidden

    Start();
    EXPECT_EQ(Capture(*w), Finished);
    EXPECT_EQ(Prompts(), (std::vector<QString>{reached, reached}));
}

TEST_F(RunControlTest, StopAnsweredYesEndsTheRunWithoutAMessage) {
    std::optional<Layout> whileAsked;
    reply = [&](const ui::Message& m) {
        whileAsked = Capture(*w);
        EXPECT_EQ(m.title, QString("Расчет преостановлен пользователем..."));
        EXPECT_EQ(m.buttons, ui::Buttons::YesNo);
        EXPECT_EQ(m.icon, ui::Icon::Question);
        return ui::Answer::Yes;
    };
    AtFirstEvaluation([&] { QTest::mouseClick(w->btnStop, Qt::LeftButton); });
    Start();

    EXPECT_EQ(Prompts(), std::vector<QString>{stopQuestion});
    EXPECT_EQ(whileAsked, Running);
    EXPECT_EQ(Capture(*w), Ready);
    EXPECT_EQ(w->StopRequested, sim::BoolFalse);
    EXPECT_EQ(CountPixels(w->Picture1->Snapshot()).dark, 0);  // cleared, and nothing drawn since
    EXPECT_EQ(w->Text1[0]->Text(), QString("Text1"));
    EXPECT_FALSE(window->Running());

    // The next click starts a run at once.
    ShortFlight();
    reply = {};
    Start();
    EXPECT_EQ(Capture(*w), Finished);
}

TEST_F(RunControlTest, StopAnsweredNoLetsTheRunGoOn) {
    ShortFlight("6580000");
    std::optional<Layout> afterNo;
    reply = [&](const ui::Message& m) {
        if (m.prompt == stopQuestion) {
            QTimer::singleShot(0, window.get(), [&] { afterNo = Capture(*w); });
            return ui::Answer::No;
        }
        return ui::Answer::Ok;
    };
    AtFirstEvaluation([&] { QTest::mouseClick(w->btnStop, Qt::LeftButton); });
    Start();
    EXPECT_EQ(afterNo, Running);
    EXPECT_EQ(Prompts(), (std::vector<QString>{stopQuestion, reached}));
    EXPECT_EQ(Capture(*w), Finished);
}

TEST_F(RunControlTest, AStartClickInTheStopsOwnEventPassIsIgnored) {
    reply = [](const ui::Message&) { return ui::Answer::Yes; };
    // Runs after the window's own Stop handler, inside the same event pass.
    QObject::connect(w->btnStop, &QAbstractButton::clicked, window.get(), [&] { w->btnStart->click(); });
    AtFirstEvaluation([&] { QTest::mouseClick(w->btnStop, Qt::LeftButton); });
    Start();
    EXPECT_EQ(Prompts(), std::vector<QString>{stopQuestion});
    EXPECT_EQ(Capture(*w), Ready);
    EXPECT_EQ(w->Text1[0]->Text(), QString("Text1"));
}

// The window opens with the focus, marked, on Start: Return flies the example flight.
TEST_F(RunControlTest, TheFocusIsMarkedOnStartAtStartUp) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->focusWidget(), w->btnStart);
    EXPECT_TRUE(window->testAttribute(Qt::WA_KeyboardFocusChange));
}

// Space, Return and Enter work the button that has the focus: Stop during a run, Start
// after it; a Return held down (auto-repeated) presses nothing more.
TEST_F(RunControlTest, TheFocusIsOnStopDuringARunAndOnStartAfterIt) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        for (bool stop : {false, true}) {
            // QTest::toString's text is the caller's to free.
            const std::unique_ptr<char[]> name(QTest::toString(key));
            SCOPED_TRACE(name.get() + std::string(stop ? " stopped" : " finished"));
            Open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            messages.clear();
            ShortFlight("6580000");
            QWidget* focusInRun = nullptr;
            reply = [&](const ui::Message& m) {
                if (m.buttons == ui::Buttons::Ok) return ui::Answer::Ok;
                return stop ? ui::Answer::Yes : ui::Answer::No;
            };
            AtFirstEvaluation([&] {
                focusInRun = window->focusWidget();
                QTest::keyClick(window->focusWidget(), key);
            });
            ASSERT_EQ(window->focusWidget(), w->btnStart);
            QTest::keyClick(w->btnStart, key);
            EXPECT_EQ(focusInRun, w->btnStop);
            const std::vector<QString> expected =
                stop ? std::vector<QString>{stopQuestion} : std::vector<QString>{stopQuestion, reached};
            EXPECT_EQ(Prompts(), expected);
            EXPECT_EQ(window->focusWidget(), w->btnStart);
            if (stop) continue;
            // Start reads "Новый расчет" now: a key held down presses it once, on release.
            auto send = [&](QEvent::Type type, bool repeat) {
                QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
                QApplication::sendEvent(w->btnStart, &event);
            };
            send(QEvent::KeyPress, false);
            for (int k = 0; k < 3; ++k) send(QEvent::KeyRelease, true), send(QEvent::KeyPress, true);
            EXPECT_EQ(w->btnStart->Caption(), QString("Новый расчет"));
            send(QEvent::KeyRelease, false);
            EXPECT_EQ(w->btnStart->Caption(), QString("Старт"));
            EXPECT_EQ(Prompts(), expected);
        }
}

TEST_F(RunControlTest, SetUpIsAsBeforeAfterEitherEnd) {
    QTest::mouseClick(w->optThrust[1], Qt::LeftButton);
    w->sldAccurance->setValue(7);
    w->sldDiscret->setValue(7);
    ShortFlight();
    Type(ui::TettaVar, "179.5");
    Type(ui::AccelerationConst, "0.002");  // on the other page
    std::vector<QString> texts;
    for (const ui::InputBoxRow& row : ui::InputBoxes) texts.push_back(Box(row.box));

    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "finished");
        reply = [](const ui::Message& m) { return m.buttons == ui::Buttons::YesNo ? ui::Answer::Yes : ui::Answer::Ok; };
        if (stop) AtFirstEvaluation([&] { QTest::mouseClick(w->btnStop, Qt::LeftButton); });
        Start();
        if (!stop) Start();
        ASSERT_EQ(Capture(*w), Ready);
        ExpectModel(false);
        EXPECT_EQ(w->sldAccurance->value(), 7);
        EXPECT_EQ(w->sldDiscret->value(), 7);
        for (std::size_t i = 0; i < std::size(ui::InputBoxes); ++i) {
            const ui::InputBox box = ui::InputBoxes[i].box;
            EXPECT_EQ(Box(box), texts[i]) << box;
            EXPECT_FALSE(Marked(box)) << box;
        }
    }
}

TEST_F(RunControlTest, ClosingEndsTheProgramAtOnceWhateverIsOpen) {
    struct Case {
        const char* name;
        bool closeAtFirstEvaluation;
        QString closeAtMessage;
        int exitStatus;
    };
    const Case cases[] = {
        {"during a run", true, {}, 0},
        {"while the stop question is open", false, stopQuestion, 0},
        {"while the end message is open", false, reached, 0},
        {"while the run-error message is open: the run failed all the same", false, runError, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        messages.clear();
        programEnds.clear();
        ShortFlight();
        if (c.closeAtMessage == runError) Type(ui::RadiusBgnConst, "0");
        std::vector<QString> resultsAtClose;
        auto close = [&] {
            for (ui::TextBox* box : w->Text1) resultsAtClose.push_back(box->Text());
            window->close();
        };
        reply = [&](const ui::Message& m) {
            if (m.prompt == c.closeAtMessage) close();
            return ui::Answer::Yes;
        };
        if (c.closeAtFirstEvaluation) AtFirstEvaluation(close);
        if (c.closeAtMessage == stopQuestion) AtFirstEvaluation([&] { QTest::mouseClick(w->btnStop, Qt::LeftButton); });
        Start();

        EXPECT_EQ(programEnds, std::vector<int>{c.exitStatus});
        EXPECT_TRUE(window->Unloaded());
        EXPECT_FALSE(window->Running());
        EXPECT_LE(messages.size(), 1u);  // the one that was open, nothing after it
        std::vector<QString> results;
        for (ui::TextBox* box : w->Text1) results.push_back(box->Text());
        EXPECT_EQ(results, resultsAtClose);
        if (c.closeAtMessage == stopQuestion) {
            EXPECT_EQ(w->StopRequested, sim::BoolFalse);
        }
    }
}

// What each fault at Start shows and what becomes of the window after it.
TEST_F(RunControlTest, FaultsAtStartShowTheirMessageAndEndOrKeepTheWindow) {
    enum After { ProgramEnds, StaysReady, RunsToTheTarget };
    struct Case {
        const char* name;
        int model;
        std::vector<std::pair<ui::InputBox, QString>> texts;
        After after;
    };
    const Case cases[] = {
        {"start radius 0, constant: a division by zero", 0, {{ui::RadiusBgnConst, "0"}}, ProgramEnds},
        {"start mass 0, variable: a division by zero", 1, {{ui::Mass0Var, "0"}}, ProgramEnds},
        {"thrust overflow, constant acceleration", 0, {{ui::AccelerationConst, "1e305"}}, StaysReady},
        {"thrust overflow, exhaust velocity times mass flow", 1,
         {{ui::ExhaustVelVar, "1e200"}, {ui::MassFlowVar, "1e200"}}, StaysReady},
        {"target radius 0, constant", 0, {{ui::RadiusEndConst, "0"}}, RunsToTheTarget},
    };
    const QString thrustError = QStringLiteral("Тяга выходит за пределы допустимых чисел.") + QChar(13) +
                                "Уменьшите ускорение, расход топлива или скорость истечения.";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        messages.clear();
        programEnds.clear();
        std::optional<PixelCounts> plotAtMessage;
        QString timeAtMessage;
        reply = [&](const ui::Message&) {
            plotAtMessage = CountPixels(w->Picture1->Snapshot());
            timeAtMessage = w->Text1[0]->text();
            return ui::Answer::Ok;
        };
        QTest::mouseClick(w->optThrust[static_cast<std::size_t>(c.model)], Qt::LeftButton);
        std::vector<std::pair<ui::InputBox, QString>> presets;
        for (const auto& [index, text] : c.texts) {
            presets.emplace_back(index, Box(index));
            Type(index, text);
        }
        Start();

        ASSERT_EQ(messages.size(), 1u);
        const ui::Message& m = messages[0];
        EXPECT_EQ(m.buttons, ui::Buttons::Ok);
        EXPECT_FALSE(window->Running());
        switch (c.after) {
        case ProgramEnds:
            EXPECT_EQ(m.prompt, runError);
            EXPECT_EQ(m.title, QString("Внимание!"));
            EXPECT_EQ(m.icon, ui::Icon::Critical);
            EXPECT_EQ(programEnds, std::vector<int>{1});
            EXPECT_TRUE(window->Unloaded());
            EXPECT_FALSE(window->isVisible());
            break;
        case StaysReady: {
            EXPECT_EQ(m.prompt, thrustError);
            EXPECT_EQ(m.title, QString("Ошибки во введенных данных!"));
            EXPECT_EQ(m.icon, ui::Icon::None);
            EXPECT_EQ(Capture(*w), Ready);
            EXPECT_EQ(CountPixels(w->Picture1->Snapshot()).dark, 0);
            EXPECT_EQ(w->Text1[0]->Text(), QString("Text1"));
            for (const ui::InputBoxRow& row : ui::InputBoxes) EXPECT_FALSE(Marked(row.box)) << row.box;
            EXPECT_TRUE(programEnds.empty());
            // Nothing of the refused start is left behind: the next valid one runs.
            for (const auto& [index, text] : presets) Type(index, text);
            ShortFlight();
            Start();
            EXPECT_EQ(Prompts(), (std::vector<QString>{thrustError, reached}));
            EXPECT_EQ(Capture(*w), Finished);
            EXPECT_EQ(w->Text1[0]->Text(), QString("00:09:36.000"));
            break;
        }
        case RunsToTheTarget:
            // Any radius is beyond 0: the first output point ends the run.
            EXPECT_EQ(m.prompt, reached);
            EXPECT_EQ(m.title, QString("Внимание!"));
            EXPECT_EQ(m.icon, ui::Icon::None);
            ASSERT_TRUE(plotAtMessage);
            EXPECT_EQ(plotAtMessage->red, 0);  // no orbits
            EXPECT_GT(plotAtMessage->dark, 0);  // the axes
            EXPECT_EQ(timeAtMessage, QString("00:01:04.000"));
            EXPECT_EQ(Capture(*w), Finished);
            EXPECT_TRUE(programEnds.empty());
            break;
        }
    }
}

TEST_F(RunControlTest, ResultsUseTheLocalesSeparator) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Open();
    ShortFlight("6578200,5");
    Start();
    EXPECT_EQ(w->fp.RadiusEnd, 6578200.5);
    EXPECT_EQ(w->Text1[0]->Text(), QString("00:09:36,000"));
    EXPECT_TRUE(w->Text1[1]->Text().contains(','));
}

// Each of the flight's own ends, reached by a real flight, words its message; the
// run-error one is in FaultsAtStartShowTheirMessageAndEndOrKeepTheWindow.
TEST_F(RunControlTest, EachEndOfAFlightHasItsMessage) {
    struct Case {
        const char* name;
        int model;
        std::vector<std::pair<ui::InputBox, QString>> texts;
        int accuracy, discret;
        const char* lastTime;  // of the point that ended the flight
        const char* prompt;
        const char* title;
        ui::Icon icon;
    };
    const Case cases[] = {
        // 10 kg/s burns the fuel in 960 s of flight, 15 points.
        {"out of fuel", 1, {{ui::MassFlowVar, "10"}}, 8, 6, "00:16:00.000", "Закончилось топливо!", "Ошибка...",
         ui::Icon::Critical},
        {"target radius", 0, {{ui::RadiusEndConst, "6578200"}}, 8, 6, "00:09:36.000", "Вы достигли плановой высоты!", "Внимание!",
         ui::Icon::None},
        // No thrust: the start orbit for the whole year, 30 819 points of 1024 s.
        {"time limit", 0, {{ui::AccelerationConst, "0"}}, 3, 10, "8766:17:36.000", "Расчет закончен!", "Расчет...", ui::Icon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        messages.clear();
        QTest::mouseClick(w->optThrust[static_cast<std::size_t>(c.model)], Qt::LeftButton);
        for (const auto& [index, text] : c.texts) Type(index, text);
        w->sldAccurance->setValue(c.accuracy);
        w->sldDiscret->setValue(c.discret);
        Start();

        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].prompt, QString(c.prompt));
        EXPECT_EQ(messages[0].title, QString(c.title));
        EXPECT_EQ(messages[0].buttons, ui::Buttons::Ok);
        EXPECT_EQ(messages[0].icon, c.icon);
        EXPECT_EQ(Capture(*w), Finished);
        EXPECT_TRUE(programEnds.empty());
        EXPECT_EQ(w->Text1[0]->Text(), QString(c.lastTime));
    }
}
