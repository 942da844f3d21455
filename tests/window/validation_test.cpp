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
    explicit MarkLog(frmMain& w) : w_(w) {
        for (int i = 6; i <= 17; ++i) w.txtInput[static_cast<std::size_t>(i)]->installEventFilter(this);
    }
    std::vector<std::pair<int, double>> marks;

    bool eventFilter(QObject* target, QEvent* event) override {
        auto* box = static_cast<ui::TextBox*>(target);
        if (event->type() == QEvent::FontChange && box->FontBold())
            marks.emplace_back(box->objectName().mid(9).toInt(), w_.Counter);
        return false;
    }

private:
    frmMain& w_;
};

}  // namespace

class ValidationTest : public WindowTest {};

TEST_F(ValidationTest, PresetsPass) {
    for (int index : {0, 1}) {
        QTest::mouseClick(w->optThrust[static_cast<std::size_t>(index)], Qt::LeftButton);
        w->Check();
        EXPECT_EQ(w->ErrCount, 0);
        EXPECT_TRUE(messages.empty());
        for (int i = 6; i <= 17; ++i) EXPECT_FALSE(Marked(i)) << i;
    }
}

TEST_F(ValidationTest, CountsMarksAndReportsFaultyBoxes) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, QString>> texts;
        std::vector<int> marked;  // in the order the marks appear
    };
    const Case cases[] = {
        {"one empty box", {{16, ""}}, {16}},
        {"blanks only", {{12, "   "}}, {12}},
        {"not a number, then a negative one", {{14, "abc"}, {8, "-5"}}, {14, 8}},
        {"negative fraction", {{9, "-0.0001"}}, {9}},
        {"other separator", {{10, "7784,255659"}}, {10}},
        {"negatives come after all the non-numbers", {{6, "-1"}, {17, "1e"}, {7, "x"}}, {7, 17, 6}},
        {"all twelve",
         {{6, "a"}, {7, "-1"}, {8, ""}, {9, "1..2"}, {10, "-3"}, {11, "--4"}, {12, "5-"}, {13, "-6E2"}, {14, "1,5"},
          {15, "E5"}, {16, "+-7"}, {17, "-0.5"}},
         {6, 8, 9, 11, 12, 14, 15, 16, 7, 10, 13, 17}},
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
        for (int index : c.marked) expected.emplace_back(index, index);
        EXPECT_EQ(log.marks, expected);
        for (int i = 6; i <= 17; ++i) {
            const bool faulty = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
            ui::TextBox* box = w->txtInput[static_cast<std::size_t>(i)];
            EXPECT_EQ(box->BackColor(), faulty ? ui::Red : ui::WindowBackground) << i;
            EXPECT_EQ(box->ForeColor(), faulty ? ui::White : ui::WindowText) << i;
            EXPECT_EQ(box->FontBold(), faulty) << i;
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
        Type(14, text);
        Type(8, text);
        w->Check();
        EXPECT_EQ(w->ErrCount, 0);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(ValidationTest, TheSeparatorIsTheLocales) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Open();
    Type(15, "0,5");
    Type(10, "-0,0001");
    Type(9, "0.5");
    w->Check();
    EXPECT_EQ(w->ErrCount, 2);
    EXPECT_FALSE(Marked(15));
    EXPECT_TRUE(Marked(10));
    EXPECT_TRUE(Marked(9));
}

TEST_F(ValidationTest, AFaultOnTheOtherPageBlocksTheStart) {
    Type(8, "x");
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].prompt, Prompt(1));
    EXPECT_EQ(w->ErrCount, 1);
    EXPECT_EQ(w->ReadyToStart, sim::BoolTrue);
    EXPECT_FALSE(w->frmOutput->isVisible());
    EXPECT_TRUE(w->btnStart->isEnabled());
    EXPECT_EQ(w->btnStart->Caption(), QString("Старт"));
    EXPECT_FALSE(w->btnStop->isEnabled());

    EXPECT_FALSE(w->txtInput[8]->isVisible());
    QTest::mouseClick(w->optThrust[1], Qt::LeftButton);
    EXPECT_TRUE(w->txtInput[8]->isVisible());
    EXPECT_TRUE(Marked(8));
}

TEST_F(ValidationTest, AMarkGoesAtTheFirstKeystrokeAndComesBackOnTheNextCheck) {
    Type(14, "abc");
    w->Check();
    ASSERT_TRUE(Marked(14));
    w->txtInput[14]->setFocus();
    QTest::keyClick(w->txtInput[14], Qt::Key_D);
    ui::TextBox* box = w->txtInput[14];
    EXPECT_EQ(Box(14), QString("abcd"));
    EXPECT_EQ(box->BackColor(), ui::White);
    EXPECT_EQ(box->ForeColor(), ui::Black);
    EXPECT_FALSE(box->FontBold());
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));

    // An unmarked box stays as it is when typed into.
    QTest::keyClick(w->txtInput[14], Qt::Key_E);
    EXPECT_EQ(box->BackColor(), ui::White);

    messages.clear();
    w->Check();
    EXPECT_TRUE(Marked(14));
    EXPECT_TRUE(box->FontBold());
    EXPECT_EQ(messages.size(), 1u);
}
