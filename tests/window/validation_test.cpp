// SPDX-License-Identifier: GPL-3.0-or-later
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "window_fixture.h"

namespace {

QString Prompt(int count) {
    return QString("Внимание! В исходных данных есть ошибка(-и)! \rВсего %1 ошибки (-ок).\rПожалуйста, исправьте!\r"
                   "Внимание! Логические ошибки не отслеживаются!")
        .arg(count);
}

// Which boxes got marked, in order, and the loop counter at each mark.
class MarkLog : public QObject {
public:
    explicit MarkLog(const WindowProbe& w) : w_(w) {
        for (const ui::InputBoxRow& row : ui::InputBoxes) w.txtInput[row.box]->installEventFilter(this);
    }
    std::vector<std::pair<int, double>> marks;

    bool eventFilter(QObject* target, QEvent* event) override {
        auto* box = static_cast<ui::TextBox*>(target);
        if (event->type() == QEvent::FontChange && box->FontBold())
            marks.emplace_back(box->objectName().mid(9).toInt(), w_.Counter);
        return false;
    }

private:
    const WindowProbe& w_;
};

}  // namespace

class ValidationTest : public WindowTest {};

TEST_F(ValidationTest, PresetsPass) {
    for (int index : {0, 1}) {
        QTest::mouseClick(w->optThrust[static_cast<std::size_t>(index)], Qt::LeftButton);
        w->Check();
        EXPECT_EQ(w->ErrCount, 0);
        EXPECT_TRUE(messages.empty());
        for (const ui::InputBoxRow& row : ui::InputBoxes) EXPECT_FALSE(Marked(row.box)) << row.box;
    }
}

TEST_F(ValidationTest, CountsMarksAndReportsFaultyBoxes) {
    using enum ui::InputBox;
    struct Case {
        const char* name;
        std::vector<std::pair<ui::InputBox, QString>> texts;
        std::vector<ui::InputBox> marked;  // in the order the marks appear
    };
    const Case cases[] = {
        {"one empty box", {{RadiusBgnConst, ""}}, {RadiusBgnConst}},
        {"blanks only", {{RadiusEndVar, "   "}}, {RadiusEndVar}},
        {"not a number, then a negative one", {{AccelerationConst, "abc"}, {ExhaustVelVar, "-5"}},
         {AccelerationConst, ExhaustVelVar}},
        {"negative fraction", {{MassFlowVar, "-0.0001"}}, {MassFlowVar}},
        {"other separator", {{VelVar, "7784,255659"}}, {VelVar}},
        {"negatives come after all the non-numbers", {{TettaVar, "-1"}, {TettaConst, "1e"}, {Mass0Var, "x"}},
         {Mass0Var, TettaConst, TettaVar}},
        {"all twelve",
         {{TettaVar, "a"}, {Mass0Var, "-1"}, {ExhaustVelVar, ""}, {MassFlowVar, "1..2"}, {VelVar, "-3"},
          {RadiusBgnVar, "--4"}, {RadiusEndVar, "5-"}, {RadiusEndConst, "-6E2"}, {AccelerationConst, "1,5"},
          {VelConst, "E5"}, {RadiusBgnConst, "+-7"}, {TettaConst, "-0.5"}},
         {TettaVar, ExhaustVelVar, MassFlowVar, RadiusBgnVar, RadiusEndVar, AccelerationConst, VelConst,
          RadiusBgnConst, Mass0Var, VelVar, RadiusEndConst, TettaConst}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        messages.clear();
        MarkLog log(*w);
        for (const auto& [index, text] : c.texts) Type(index, text);
        w->Check();

        const int count = static_cast<int>(c.marked.size());
        EXPECT_EQ(w->ErrCount, count);
        std::vector<std::pair<int, double>> expected;
        for (ui::InputBox box : c.marked) expected.emplace_back(box, box);
        EXPECT_EQ(log.marks, expected);
        for (const ui::InputBoxRow& row : ui::InputBoxes) {
            const bool faulty = std::find(c.marked.begin(), c.marked.end(), row.box) != c.marked.end();
            ui::TextBox* box = w->txtInput[row.box];
            EXPECT_EQ(box->BackColor(), faulty ? ui::Red : ui::WindowBackground) << row.box;
            EXPECT_EQ(box->ForeColor(), faulty ? ui::White : ui::WindowText) << row.box;
            EXPECT_EQ(box->FontBold(), faulty) << row.box;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].prompt, Prompt(count));
        EXPECT_EQ(messages[0].title, QString("Ошибки во введенных данных!"));
        EXPECT_EQ(messages[0].buttons, ui::Buttons::Ok);
        EXPECT_EQ(messages[0].icon, ui::Icon::None);
    }
}

TEST_F(ValidationTest, ZeroAndNegativeZeroPass) {
    const QString texts[] = {"0", "-0", "  12  ", "1.5E3"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        messages.clear();
        Type(ui::AccelerationConst, text);
        Type(ui::ExhaustVelVar, text);
        w->Check();
        EXPECT_EQ(w->ErrCount, 0);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(ValidationTest, TheSeparatorIsTheLocales) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Open();
    Type(ui::VelConst, "0,5");
    Type(ui::VelVar, "-0,0001");
    Type(ui::MassFlowVar, "0.5");
    w->Check();
    EXPECT_EQ(w->ErrCount, 2);
    EXPECT_FALSE(Marked(ui::VelConst));
    EXPECT_TRUE(Marked(ui::VelVar));
    EXPECT_TRUE(Marked(ui::MassFlowVar));
}

TEST_F(ValidationTest, AFaultOnTheOtherPageBlocksTheStart) {
    Type(ui::ExhaustVelVar, "x");
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].prompt, Prompt(1));
    EXPECT_EQ(w->ErrCount, 1);
    EXPECT_EQ(w->ReadyToStart, sim::BoolTrue);
    EXPECT_FALSE(w->frmOutput->isVisible());
    EXPECT_TRUE(w->btnStart->isEnabled());
    EXPECT_EQ(w->btnStart->Caption(), QString("Старт"));
    EXPECT_FALSE(w->btnStop->isEnabled());

    EXPECT_FALSE(w->txtInput[ui::ExhaustVelVar]->isVisible());
    QTest::mouseClick(w->optThrust[1], Qt::LeftButton);
    EXPECT_TRUE(w->txtInput[ui::ExhaustVelVar]->isVisible());
    EXPECT_TRUE(Marked(ui::ExhaustVelVar));
}

TEST_F(ValidationTest, AMarkGoesAtTheFirstKeystrokeAndComesBackOnTheNextCheck) {
    Type(ui::AccelerationConst, "abc");
    w->Check();
    ASSERT_TRUE(Marked(ui::AccelerationConst));
    ui::TextBox* box = w->txtInput[ui::AccelerationConst];
    box->setFocus();
    QTest::keyClick(box, Qt::Key_D);
    EXPECT_EQ(Box(ui::AccelerationConst), QString("abcd"));
    EXPECT_EQ(box->BackColor(), ui::White);
    EXPECT_EQ(box->ForeColor(), ui::Black);
    EXPECT_FALSE(box->FontBold());
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));

    // An unmarked box stays as it is when typed into.
    QTest::keyClick(box, Qt::Key_E);
    EXPECT_EQ(box->BackColor(), ui::White);

    messages.clear();
    w->Check();
    EXPECT_TRUE(Marked(ui::AccelerationConst));
    EXPECT_TRUE(box->FontBold());
    EXPECT_EQ(messages.size(), 1u);
}
