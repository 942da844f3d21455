// SPDX-License-Identifier: GPL-3.0-or-later
// The run's data out of the window: the picture's context menu, the file dialog, safe
// saving, the CSV against veldarin-flight's, and the chart window.

#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include "chart_window.h"
#include "data_out.h"
#include "example_flight.h"
#include "flight_charts.h"
#include "flight_run.h"
#include "orbit.h"
#include "recording_window.h"
#include "run_points.h"
#include "window_fixture.h"

namespace {

const QStringList MenuItems = {"Сохранить рисунок…", "Сохранить точки расчета (CSV)…", "Графики…"};
const QString PictureItem = MenuItems[0], PointsItem = MenuItems[1], ChartsItem = MenuItems[2];
// Once the picture has been cleared it no longer shows the run.
const QStringList WithoutPicture = {PointsItem, ChartsItem};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every entry under a folder, so that a temporary left behind shows.
QStringList Tree(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) entries << it.next();
    entries.sort();
    return entries;
}

}  // namespace

class DataOutTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        QObject::connect(&dialogPoll, &QTimer::timeout, [this] { AnswerDialog(); });
        dialogPoll.start(5);
    }
    void TearDown() override {
        dialogPoll.stop();
        WindowTest::TearDown();
    }

    QString At(const QString& name) const { return tmp.filePath(name); }

    // A right click at a point of target (the picture by default): the menu's items, and
    // the item chosen with the keys, or Escape.
    QStringList RightClick(const QString& choose = {}, QWidget* target = nullptr, QPoint at = {100, 100}) {
        QStringList items;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            poll.stop();
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                items << a->text();
                if (a->text() == choose) pick = a;
            }
            if (pick) {
                menu->setActiveAction(pick);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        poll.start(5);
        QWidget* on = target ? target : w->Picture1;
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
        QApplication::sendEvent(on, &event);
        return items;
    }

    // What the person at the screen saw in each file dialog and typed into it: the
    // next of typed (an empty text cancels), in the name filter of filter when given.
    struct DialogSeen {
        QString title, folder, proposed;
    };
    void AnswerDialog() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog || !dialog->isVisible() || dialog == answered) continue;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            // A person types into the name field: Qt takes the typed name over a file
            // selected in the list only then.
            if (!edit->hasFocus()) return;
            answered = dialog;
            dialogs.push_back({dialog->windowTitle(), dialog->directory().absolutePath(), edit->text()});
            if (onDialog) {
                onDialog(dialog);
                return;
            }
            const QString text = typed.isEmpty() ? QString() : typed.takeFirst();
            if (text.isEmpty()) {
                QTest::keyClick(edit, Qt::Key_Escape);
                return;
            }
            if (!filter.isEmpty()) dialog->selectNameFilter(filter);
            edit->setText(text);
            QTest::keyClick(edit, Qt::Key_Return);
            return;
        }
    }

    // The run's end message is answered OK, a question to replace a file with replace.
    void AnswerReplace(ui::Answer replace) {
        reply = [replace](const ui::Message& m) {
            return m.buttons == ui::Buttons::YesNo ? replace : ui::Answer::Ok;
        };
    }

    QTemporaryDir tmp;
    QTimer dialogPoll;
    QPointer<QFileDialog> answered;
    QStringList typed;
    QString filter;
    std::function<void(QFileDialog*)> onDialog;  // instead of typing
    std::vector<DialogSeen> dialogs;
};

TEST_F(DataOutTest, TheMenuIsOfferedOnThePictureOnlyWhenNoRunIsOnAndARunLeftPoints) {
    EXPECT_EQ(RightClick(), QStringList()) << "before the first run";

    ShortFlight();
    // Once the run has points of its own.
    std::optional<QStringList> duringRun;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!window->Running() || window->Points().empty()) return;
        during.stop();
        duringRun = RightClick();
    });
    during.start(0);
    Start();
    ASSERT_EQ(w->btnStart->Caption(), QString("Новый расчет"));
    EXPECT_EQ(duringRun, QStringList()) << "during the run";
    EXPECT_EQ(RightClick(), MenuItems) << "finished";
    EXPECT_EQ(RightClick({}, window.get(), w->btnStart->geometry().center() + w->frmControl->pos()), QStringList())
        << "beside the picture";

    Start();  // back to the set-up layout
    ASSERT_TRUE(w->SSTabAccel->isVisible());
    EXPECT_EQ(RightClick(), WithoutPicture) << "ready after the end";

    // A bad input starts nothing and drops nothing.
    Type(ui::RadiusBgnConst, "x");
    Start();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(window->Points().size(), 9u);
    EXPECT_EQ(RightClick(), WithoutPicture) << "after a start with a bad input";
    Type(ui::RadiusBgnConst, "6578140");

    // Stopped before its first point, a run leaves none, and the older ones are gone.
    QTimer::singleShot(0, window.get(), [&] { QTest::mouseClick(w->btnStop, Qt::LeftButton); });
    Start();
    ASSERT_TRUE(w->SSTabAccel->isVisible());
    EXPECT_TRUE(window->Points().empty());
    EXPECT_EQ(RightClick(), QStringList()) << "stopped before a point";

    // Stopped after some points: ready, with the points.
    ShortFlight("6600000");
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (window->Points().size() < 3) return;
        stopper.stop();
        QTest::mouseClick(w->btnStop, Qt::LeftButton);
    });
    stopper.start(0);
    Start();
    ASSERT_TRUE(w->SSTabAccel->isVisible());
    EXPECT_GE(window->Points().size(), 3u);
    EXPECT_EQ(RightClick(), WithoutPicture) << "stopped after points";
    EXPECT_TRUE(programEnds.empty());

    // Finished again, the picture shows the run again.
    ShortFlight();
    Start();
    ASSERT_EQ(w->btnStart->Caption(), QString("Новый расчет"));
    EXPECT_EQ(RightClick(), MenuItems) << "finished after a stop";
}

TEST_F(DataOutTest, TheStoreHoldsTheNumbersOfEveryOutputPointOfTheLatestRun) {
    ShortFlight("6600000");
    Start();
    Start();
    Start();  // a second run: its points replace the first's

    sim::FlightParams fp;
    fp.ConstAccelMode = sim::BoolTrue;
    ASSERT_TRUE(sim::Read(fp, *ui::InputsFromTexts(window->CurrentInputTexts(), true, w->sldAccurance->value(), '.')));
    RecordingObserver core;
    core.keepTexts = false;
    sim::FlightRun(fp, w->sldDiscret->value(), core).MainCalculation();

    const RunPoints& points = window->Points();
    ASSERT_EQ(points.size(), core.points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const RecordingObserver::Point& c = core.points[i];
        const RunPoints::Point& p = points[i];
        const double kept[] = {p.time, p.x, p.y, p.vx, p.vy, p.mass, p.radius, p.speed};
        const double ran[] = {c.flightTime, c.state[sim::PosX], c.state[sim::PosY], c.state[sim::VelX],
                              c.state[sim::VelY], c.state[sim::Mass], c.radiusValue, c.speedValue};
        ASSERT_EQ(std::memcmp(kept, ran, sizeof kept), 0) << "point " << i;
    }
}

TEST(RunPointsTest, PointsSurviveChunkBoundariesAndClearKeepsOneChunk) {
    RunPoints points;
    sim::StateVector s{};
    const std::size_t n = 2 * RunPoints::ChunkPoints + 3;
    for (std::size_t i = 0; i < n; ++i) {
        s[sim::PosX] = static_cast<double>(i);
        s[sim::Mass] = -static_cast<double>(i);
        points.Add(static_cast<double>(i) * 64, s, 1.5 * static_cast<double>(i), 2);
    }
    ASSERT_EQ(points.size(), n);
    const RunPoints::Point* first = &points[0];
    for (std::size_t i : {std::size_t{0}, RunPoints::ChunkPoints - 1, RunPoints::ChunkPoints, n - 1}) {
        EXPECT_EQ(points[i].time, static_cast<double>(i) * 64) << i;
        EXPECT_EQ(points[i].x, static_cast<double>(i)) << i;
        EXPECT_EQ(points[i].mass, -static_cast<double>(i)) << i;
        EXPECT_EQ(points[i].radius, 1.5 * static_cast<double>(i)) << i;
    }
    points.Clear();
    EXPECT_TRUE(points.empty());
    points.Add(7, s, 8, 9);
    EXPECT_EQ(&points[0], first);  // the first chunk again, not a new one
    EXPECT_EQ(points[0].time, 7);
}

TEST(RunPointsTest, EachCrossingComesBetweenThePointsAroundIt) {
    RunPoints points;
    sim::StateVector s{};
    auto at = [&](double time) {
        s[sim::Mass] = time;
        return s;
    };
    points.AddCrossing(0.5, at(0.5));  // before the first point: the mass ran out
    points.Add(1, at(1), 0, 0);
    points.Add(2, at(2), 0, 0);
    points.AddCrossing(2.5, at(2.5));
    points.Add(3, at(3), 0, 0);
    points.AddCrossing(3.5, at(3.5));  // after the last: the surface
    std::vector<double> times;
    points.ForEachState([&](double time, const sim::StateVector& state) {
        EXPECT_EQ(state[sim::Mass], time);
        times.push_back(time);
    });
    EXPECT_EQ(times, (std::vector<double>{0.5, 1, 2, 2.5, 3, 3.5}));
    points.Clear();
    EXPECT_TRUE(points.Crossings().empty());
}

struct CsvCase {
    const char* name;
    QLocale locale;
    bool constant;
    QString target;  // empty: the example flight's
    QStringList flightOptions;
    int lines;       // 0: not checked
};

void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

class DataOutCsvTest : public DataOutTest, public ::testing::WithParamInterface<CsvCase> {};

TEST_P(DataOutCsvTest, TheSavedPointsAreVeldarinFlightsCsvByteForByte) {
    const CsvCase& c = GetParam();
    QLocale::setDefault(c.locale);
    Open();
    if (!c.constant) QTest::mouseClick(w->optThrust[1], Qt::LeftButton);
    if (!c.target.isEmpty()) ShortFlight(c.target);
    Start();
    ASSERT_EQ(w->btnStart->Caption(), QString("Новый расчет"));

    typed = {At("window")};
    RightClick(PointsItem);
    ASSERT_EQ(messages.size(), 1u) << messages.back().prompt.toStdString();  // the end message only
    const QByteArray saved = ReadAll(At("window.csv"));

    QProcess flight;
    flight.start(QStringLiteral(VELDARIN_FLIGHT),
                 QStringList{"--format", "csv", "--output", At("flight.csv")} + c.flightOptions);
    ASSERT_TRUE(flight.waitForFinished(120'000));
    ASSERT_EQ(flight.exitCode(), 0) << flight.readAllStandardError().toStdString();
    const QByteArray cli = ReadAll(At("flight.csv"));

    ASSERT_FALSE(cli.isEmpty());
    EXPECT_TRUE(saved == cli) << saved.size() << " bytes against " << cli.size();
    EXPECT_TRUE(saved.startsWith("time_s,x_m,y_m,vx_m_s,vy_m_s,mass_kg,radius_m,speed_m_s,a_m,e,dv_m_s,propellant_kg\r\n"
                                 "0,"));
    if (c.lines) {
        EXPECT_EQ(saved.count('\n'), c.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flights, DataOutCsvTest,
    ::testing::Values(CsvCase{"ExampleFlight", QLocale(QLocale::English, QLocale::UnitedStates), true, {}, {}, 73627},
                      CsvCase{"CommaLocale", QLocale(QLocale::German, QLocale::Germany), true, "6578200,5",
                              {"--radius-end", "6578200.5"}, 0},
                      CsvCase{"VariableModelRussian", QLocale(QLocale::Russian, QLocale::Russia), false, "6600000",
                              {"--model", "variable", "--radius-end", "6600000"}, 0}),
    [](const ::testing::TestParamInfo<CsvCase>& param) { return std::string(param.param.name); });

TEST_F(DataOutTest, TheDialogProposesADatedNameRemembersTheFolderAndAddsTheExtension) {
    ShortFlight();
    Start();

    typed = {At("points")};
    RightClick(PointsItem);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QString("Сохранить точки расчета"));
    EXPECT_EQ(dialogs[0].folder, QDir::home().absolutePath());
    EXPECT_TRUE(QRegularExpression("^veldarin-\\d{4}-\\d\\d-\\d\\d-\\d{4}\\.csv$").match(dialogs[0].proposed).hasMatch())
        << dialogs[0].proposed.toStdString();
    const QByteArray saved = ReadAll(At("points.csv"));
    EXPECT_TRUE(saved.startsWith("time_s,"));
    EXPECT_EQ(saved.count('\n'), 12);  // the header, the start, 9 points, the target crossing
    EXPECT_EQ(Tree(tmp.path()), QStringList{At("points.csv")});

    // The same name again: asked; No keeps the file and goes back to the dialog, in the
    // same folder with the name typed, where another name is saved.
    WriteAll(At("points.csv"), "older");
    AnswerReplace(ui::Answer::No);
    typed = {At("points"), At("other")};
    RightClick(PointsItem);
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[1].folder, tmp.path());
    EXPECT_EQ(dialogs[2].folder, tmp.path());
    EXPECT_EQ(dialogs[2].proposed, QString("points.csv"));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].prompt, QString("Файл «points.csv» уже существует.\rЗаменить его?"));
    EXPECT_EQ(messages[1].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(messages[1].byDefault, ui::Answer::No);  // Return keeps the file
    EXPECT_EQ(ReadAll(At("points.csv")), QByteArray("older"));
    EXPECT_EQ(ReadAll(At("other.csv")).count('\n'), 12);

    AnswerReplace(ui::Answer::Yes);
    typed = {At("points.CSV")};  // a suffix in capitals is the suffix
    RightClick(PointsItem);
    EXPECT_EQ(ReadAll(At("points.CSV")).count('\n'), 12);

    // Cancelled: nothing written, nothing said.
    typed = {QString()};
    RightClick(PictureItem);
    ASSERT_EQ(dialogs.size(), 5u);
    EXPECT_EQ(dialogs[4].title, QString("Сохранить рисунок"));
    EXPECT_TRUE(dialogs[4].proposed.endsWith(".png"));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(Tree(tmp.path()), (QStringList{At("other.csv"), At("points.CSV"), At("points.csv")}));
}

// A name as long as a folder allows is saved under it: the temporary's name is no longer.
TEST_F(DataOutTest, ANameOfTheLongestLegalLengthIsSaved) {
    ShortFlight();
    Start();
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".csv");
    typed = {At(name)};
    RightClick(PointsItem);
    EXPECT_TRUE(ReadAll(At(name)).startsWith("time_s,"));
    EXPECT_EQ(Tree(tmp.path()), QStringList{At(name)});
    for (const auto& m : messages) EXPECT_NE(m.title, QString("Ошибка записи")) << m.prompt.toStdString();
}

// Qt's dialog reads double quotes as a list of names: a name with them is still the
// one name typed, in the folder shown, and no other file is touched.
TEST_F(DataOutTest, ANameWithDoubleQuotesIsTheNameAsTyped) {
    ShortFlight();
    Start();
    typed = {At("first")};
    RightClick(PointsItem);  // the dialog opens in the test's folder from now on
    ASSERT_EQ(dialogs.size(), 1u);
    WriteAll(At("b.csv"), "older");

    const QString names[] = {"flight \"b\" c", "\"b\"", "\"b\" \"c\""};
    QStringList expected = {At("b.csv"), At("first.csv")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        typed = {name};
        RightClick(PointsItem);
        ASSERT_EQ(dialogs.back().folder, tmp.path());
        EXPECT_EQ(ReadAll(At(name + ".csv")).count('\n'), 12);
        expected << At(name + ".csv");
    }
    expected.sort();
    EXPECT_EQ(ReadAll(At("b.csv")), QByteArray("older"));
    EXPECT_EQ(Tree(tmp.path()), expected);
    EXPECT_EQ(messages.size(), 1u);  // the end message only
}

TEST_F(DataOutTest, ClosingTheWindowWhileTheDialogIsOpenEndsTheProgramAndWritesNothing) {
    ShortFlight();
    Start();
    QPointer<QFileDialog> open;
    onDialog = [&](QFileDialog* dialog) {
        open = dialog;
        window->close();
    };
    RightClick(PointsItem);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(!open || !open->isVisible());
    EXPECT_EQ(programEnds, std::vector<int>{0});
    EXPECT_EQ(messages.size(), 1u);  // the end message only
    EXPECT_EQ(Tree(tmp.path()), QStringList());
}

// No to the replace question goes back to the dialog, but not once the window has closed.
TEST_F(DataOutTest, ClosingTheWindowDuringTheReplaceQuestionEndsTheProgramWithNoDialogAgain) {
    ShortFlight();
    Start();
    WriteAll(At("points.csv"), "older");
    reply = [this](const ui::Message& m) {
        if (m.buttons != ui::Buttons::YesNo) return ui::Answer::Ok;
        window->close();
        return ui::Answer::No;
    };
    typed = {At("points"), At("other")};
    RightClick(PointsItem);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(programEnds, std::vector<int>{0});
    EXPECT_EQ(ReadAll(At("points.csv")), QByteArray("older"));
    EXPECT_EQ(Tree(tmp.path()), QStringList{At("points.csv")});
}

TEST_F(DataOutTest, ThePictureIsSavedAsPngAtItsDevicePixels) {
    ShortFlight("6600000");
    Start();
    typed = {At("picture")};
    RightClick(PictureItem);
    ASSERT_EQ(messages.size(), 1u);
    const QImage saved(At("picture.png"));
    const QImage shown = w->Picture1->Snapshot();
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), w->Picture1->contentsRect().size() * w->Picture1->devicePixelRatioF());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
}

// Each way a save can fail, as root too: the reason in Russian, the older file as it
// was, no temporary left, and the folder not offered again.
struct FailCase {
    const char* name;
    const char* typed;    // under the test's folder
    const char* target;   // the file that would be written
    const char* reason;
    bool asked;           // whether replacing was asked first
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class DataOutFailTest : public DataOutTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(DataOutFailTest, AFailedSaveSaysWhyAndLeavesTheOlderFile) {
    const FailCase& c = GetParam();
    const std::string name = c.name;
    QDir(tmp.path()).mkdir("locked");
    QDir(tmp.path()).mkdir("folder.csv");
    WriteAll(At("file"), "a file");
    WriteAll(At("old.csv"), "older");
    WriteAll(At("locked/old.csv"), "older");
    ShortFlight("6600000");
    Start();

    AnswerReplace(ui::Answer::Yes);
    typed = {At(c.typed)};
    const QStringList before = Tree(tmp.path());

    // Root may write anywhere: the file system is asked as nobody instead. Nobody may
    // reach the test's folder and write into "locked" until it is made read-only, so
    // that only the lost write permission refuses the file.
    const QFile::Permissions readOnly =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QFile::Permissions writable = readOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), readOnly | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(At("locked"), writable));
    const bool noPermission = name == "NoPermission";
    if (noPermission) {
        ASSERT_TRUE(QFile::setPermissions(At("locked"), readOnly));
        if (geteuid() == 0) setfsuid(65534);
    }
    rlimit oldLimit{};
    void (*oldHandler)(int) = SIG_DFL;
    const bool tooLarge = name == "TooLarge";
    if (tooLarge) {
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        rlimit small = oldLimit;
        small.rlim_cur = 300;
        setrlimit(RLIMIT_FSIZE, &small);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    RightClick(PointsItem);
    if (tooLarge) {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
    }
    if (noPermission) {
        if (geteuid() == 0) setfsuid(0);
        QFile::setPermissions(At("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ASSERT_FALSE(messages.empty());
    const ui::Message& m = messages.back();
    std::vector<QString> questions;
    for (const ui::Message& asked : messages)
        if (asked.buttons == ui::Buttons::YesNo) questions.push_back(asked.prompt);
    const QString replace = QString("Файл «%1» уже существует.\rЗаменить его?").arg(QFileInfo(At(c.target)).fileName());
    EXPECT_EQ(questions, c.asked ? std::vector<QString>{replace} : std::vector<QString>{});
    EXPECT_EQ(m.title, QString("Ошибка записи"));
    EXPECT_EQ(m.prompt, QString("Файл «%1» не записан.\r%2").arg(At(c.target), QString::fromUtf8(c.reason)));
    EXPECT_EQ(m.icon, ui::Icon::Critical);
    EXPECT_EQ(ReadAll(At("old.csv")), QByteArray("older"));
    EXPECT_EQ(ReadAll(At("locked/old.csv")), QByteArray("older"));
    EXPECT_EQ(Tree(tmp.path()), before);

    // Nothing was saved there: the next dialog opens where it opened before.
    typed = {QString()};
    RightClick(PointsItem);
    EXPECT_EQ(dialogs.back().folder, QDir::home().absolutePath());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DataOutFailTest,
    ::testing::Values(FailCase{"NoFolder", "missing/points", "missing/points.csv", "Такой папки нет.", false},
                      FailCase{"FolderIsAFile", "file/points", "file/points.csv", "Такой папки нет.", false},
                      FailCase{"NameOfAFolder", "folder", "folder.csv", "Под этим именем уже есть папка.", false},
                      FailCase{"NoPermission", "locked/old", "locked/old.csv",
                               "Нет прав на запись в эту папку или в этот файл.", true},
                      FailCase{"TooLarge", "old", "old.csv", "Файл больше, чем позволено записать.", true}),
    [](const ::testing::TestParamInfo<FailCase>& param) { return std::string(param.param.name); });

TEST(WriteErrorReason, EveryKnownErrnoHasItsSentenceAndOthersTheirCode) {
    const std::pair<int, const char*> cases[] = {
        {EACCES, "Нет прав на запись в эту папку или в этот файл."},
        {EPERM, "Нет прав на запись в эту папку или в этот файл."},
        {ENOSPC, "На диске не осталось места."},
        {EDQUOT, "Исчерпана дисковая квота."},
        {EROFS, "Диск доступен только для чтения."},
        {ENOENT, "Такой папки нет."},
        {ENOTDIR, "Такой папки нет."},
        {EFBIG, "Файл больше, чем позволено записать."},
        {EISDIR, "Под этим именем уже есть папка."},
        {EIO, "Системная ошибка с кодом 5."},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(ui::WriteErrorReason(code), QString::fromUtf8(text)) << code;
}

class ChartTest : public DataOutTest {
protected:
    static sim::OrbitElements Orbit(const RunPoints::Point& p) {
        sim::StateVector s{};
        s[sim::PosX] = p.x, s[sim::PosY] = p.y, s[sim::VelX] = p.vx, s[sim::VelY] = p.vy, s[sim::Mass] = p.mass;
        return sim::Osculating(s);
    }
    ChartWindow* OpenCharts() {
        Start();  // the example flight
        RightClick(ChartsItem);
        ChartWindow* charts = window->Data().Charts();
        if (charts) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(charts));
        }
        return charts;
    }
    std::vector<QCPRange> TimeRanges(const ChartWindow& c) const {
        std::vector<QCPRange> ranges;
        for (QCPAxisRect* chart : c.Charts()) ranges.push_back(chart->axis(QCPAxis::atBottom)->range());
        return ranges;
    }
    std::vector<QCPRange> ValueRanges(const ChartWindow& c) const {
        std::vector<QCPRange> ranges;
        for (QCPAxisRect* chart : c.Charts()) ranges.push_back(chart->axis(QCPAxis::atLeft)->range());
        return ranges;
    }
    static void Send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }
    static void Wheel(QWidget* to, QPoint at, int steps) {
        QWheelEvent event(at, to->mapToGlobal(at), {}, QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(to, &event);
    }
};

TEST_F(ChartTest, TheChartWindowHoldsTheRunAndZoomsAndPansOnlyInTime) {
    ChartWindow* charts = OpenCharts();
    ASSERT_NE(charts, nullptr);
    EXPECT_EQ(charts->windowTitle(), QString("Графики"));
    EXPECT_TRUE(charts->isWindow());
    EXPECT_EQ(charts->windowModality(), Qt::NonModal);
    EXPECT_EQ(charts->SaveButton()->text(), QString("Сохранить…"));
    charts->resize(1000, 900);
    EXPECT_EQ(charts->size(), QSize(1000, 900));

    // Each chart shows its own quantity over the whole run: the curve from the first point
    // to the last, reaching exactly the run's least and largest value.
    struct Shown {
        QString title;
        double (*value)(const RunPoints::Point&);
    };
    const std::vector<Shown> shown = {
        {"радиус, км", [](const RunPoints::Point& p) { return p.radius / 1000; }},
        {"скорость, км/с", [](const RunPoints::Point& p) { return p.speed / 1000; }},
        {"масса, кг", [](const RunPoints::Point& p) { return p.mass; }},
        {"большая полуось, км", [](const RunPoints::Point& p) { return Orbit(p).semiMajorAxis / 1000; }},
        {"эксцентриситет", [](const RunPoints::Point& p) { return Orbit(p).eccentricity; }},
    };
    ASSERT_EQ(charts->Charts().size(), shown.size());
    const RunPoints& points = window->Points();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QCPAxisRect* chart = charts->Charts()[i];
        EXPECT_EQ(chart->axis(QCPAxis::atLeft)->label(), shown[i].title);
        ASSERT_EQ(chart->graphs().size(), 1);
        QCPGraph* curve = chart->graphs().front();
        EXPECT_EQ(curve->data()->at(0)->key, points[0].time / 86400) << i;
        EXPECT_EQ((curve->data()->constEnd() - 1)->key, points[points.size() - 1].time / 86400) << i;
        double least = INFINITY, largest = -INFINITY;
        points.ForEach([&](const RunPoints::Point& p) {
            least = std::min(least, shown[i].value(p));
            largest = std::max(largest, shown[i].value(p));
        });
        bool found = false;
        EXPECT_EQ(curve->getValueRange(found), QCPRange(least, largest)) << shown[i].title.toStdString();
    }
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        EXPECT_EQ(charts->Charts()[i]->axis(QCPAxis::atBottom)->label(), QString()) << i;
    EXPECT_EQ(charts->Charts().back()->axis(QCPAxis::atBottom)->label(), QString("время, сут"));
    const double endDays = 4711936.0 / 86400;
    const QCPRange whole(0, endDays);
    EXPECT_EQ(TimeRanges(*charts), std::vector<QCPRange>(charts->Charts().size(), whole));

    QCustomPlot* plot = charts->Plot();
    QCPAxisRect* speed = charts->Charts()[1];
    const QCPRange speedsBefore = speed->axis(QCPAxis::atLeft)->range();
    const std::vector<QCPRange> valuesBefore = ValueRanges(*charts);
    const QPoint middle = speed->rect().center();
    Wheel(plot, middle, 3);
    const std::vector<QCPRange> zoomed = TimeRanges(*charts);
    EXPECT_EQ(zoomed, std::vector<QCPRange>(charts->Charts().size(), zoomed[0]));
    EXPECT_LT(zoomed[0].size(), 0.7 * endDays);
    EXPECT_TRUE(zoomed[0].contains(speed->axis(QCPAxis::atBottom)->pixelToCoord(middle.x())));
    // The values follow the time shown: every speed in view is inside, within a narrower range.
    const QCPRange speeds = speed->axis(QCPAxis::atLeft)->range();
    EXPECT_LT(speeds.size(), speedsBefore.size());
    bool found = false;
    const QCPRange inView = speed->graphs().front()->getValueRange(found, QCP::sdBoth, zoomed[0]);
    ASSERT_TRUE(found);
    EXPECT_TRUE(speeds.contains(inView.lower) && speeds.contains(inView.upper));

    // A drag to the left shows later times, and never beyond the flight.
    Send(plot, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    Send(plot, QEvent::MouseMove, middle - QPoint(60, 0), Qt::LeftButton);
    Send(plot, QEvent::MouseButtonRelease, middle - QPoint(60, 0), Qt::NoButton);
    const std::vector<QCPRange> panned = TimeRanges(*charts);
    EXPECT_EQ(panned, std::vector<QCPRange>(charts->Charts().size(), panned[0]));
    EXPECT_GT(panned[0].lower, zoomed[0].lower);
    EXPECT_NEAR(panned[0].size(), zoomed[0].size(), 1e-9 * endDays);
    Send(plot, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    Send(plot, QEvent::MouseMove, middle - QPoint(5000, 0), Qt::LeftButton);
    Send(plot, QEvent::MouseButtonRelease, middle - QPoint(5000, 0), Qt::NoButton);
    EXPECT_DOUBLE_EQ(TimeRanges(*charts)[2].upper, endDays);
    EXPECT_NEAR(TimeRanges(*charts)[2].size(), zoomed[0].size(), 1e-9 * endDays);
    // And a drag to the right never before the start.
    Send(plot, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    Send(plot, QEvent::MouseMove, middle + QPoint(5000, 0), Qt::LeftButton);
    Send(plot, QEvent::MouseButtonRelease, middle + QPoint(5000, 0), Qt::NoButton);
    const std::vector<QCPRange> atStart = TimeRanges(*charts);
    EXPECT_EQ(atStart, std::vector<QCPRange>(charts->Charts().size(), atStart[0]));
    EXPECT_EQ(atStart[0].lower, 0);
    EXPECT_NEAR(atStart[0].size(), zoomed[0].size(), 1e-9 * endDays);

    // Zoomed out far beyond the flight: the whole flight; a double click brings it back too.
    Wheel(plot, middle, -30);
    EXPECT_EQ(TimeRanges(*charts), std::vector<QCPRange>(charts->Charts().size(), whole));
    Wheel(plot, middle, 5);
    Send(plot, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    Send(plot, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    Send(plot, QEvent::MouseButtonDblClick, middle, Qt::LeftButton);
    Send(plot, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    EXPECT_EQ(TimeRanges(*charts), std::vector<QCPRange>(charts->Charts().size(), whole));
    EXPECT_EQ(ValueRanges(*charts), valuesBefore);  // the constant mass's too
}

// The charts of one run never stand beside the next one: its start closes them, and
// opened again they show the new run.
TEST_F(ChartTest, ANewRunClosesTheChartsOfTheOneBefore) {
    ASSERT_NE(OpenCharts(), nullptr);
    Start();
    ShortFlight();
    std::optional<bool> chartsDuringRun;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!window->Running()) return;
        during.stop();
        chartsDuringRun = window->Data().Charts() && window->Data().Charts()->isVisible();
    });
    during.start(0);
    Start();
    EXPECT_EQ(chartsDuringRun, false);
    ASSERT_EQ(window->Points().size(), 9u);
    RightClick(ChartsItem);
    ChartWindow* charts = window->Data().Charts();
    ASSERT_NE(charts, nullptr);
    EXPECT_TRUE(charts->isVisible());
    EXPECT_EQ(charts->Charts()[1]->graphs().front()->dataCount(), 9);
}

// Escape closes «Графики» wherever its focus is, and leaves the main window open.
TEST_F(ChartTest, EscapeClosesTheCharts) {
    ChartWindow* charts = OpenCharts();
    ASSERT_NE(charts, nullptr);
    for (QWidget* focus : {static_cast<QWidget*>(charts->Plot()), static_cast<QWidget*>(charts->SaveButton())}) {
        charts->show();
        charts->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(charts));
        focus->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(charts->isVisible());
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(programEnds.empty());
}

// Beside the main window where the screen has room, narrower where it has some; on the
// screen always.
TEST_F(ChartTest, TheChartWindowOpensBesideTheMainWindow) {
    const QRect area = window->screen()->availableGeometry();
    struct Case {
        const char* name;
        QPoint main;  // the main window's frame's top-left
        bool beside;
    };
    const QSize mainSize = window->frameGeometry().size();
    const Case cases[] = {
        {"at the left edge", area.topLeft(), true},
        {"at the right edge", QPoint(area.right() + 1 - mainSize.width(), area.top() + 10), true},
        {"centred", area.center() - QPoint(mainSize.width() / 2, mainSize.height() / 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        window->move(c.main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == c.main; }, 1000));
        ChartWindow* charts = OpenCharts();
        ASSERT_NE(charts, nullptr);
        const QRect placed = charts->frameGeometry();
        const QRect main = window->frameGeometry();
        SCOPED_TRACE(QStringLiteral("charts %1,%2 %3x%4, main %5,%6 %7x%8")
                         .arg(placed.x())
                         .arg(placed.y())
                         .arg(placed.width())
                         .arg(placed.height())
                         .arg(main.x())
                         .arg(main.y())
                         .arg(main.width())
                         .arg(main.height())
                         .toStdString());
        EXPECT_TRUE(area.contains(placed));
        EXPECT_EQ(placed.top(), std::clamp(main.top(), area.top(), area.bottom() + 1 - placed.height()));
        if (c.beside) {
            EXPECT_FALSE(placed.intersects(main));
        }
    }
}

TEST(BesideRect, RightThenLeftThenNarrowerThenOverAsLittleAsPossible) {
    const QRect area(0, 0, 1920, 1080);
    const struct {
        const char* name;
        QRect anchor;
        QSize wanted;
        QRect expected;  // in the 1920 × 1080 area, with 360 pixels the least width
    } cases[] = {
        {"room on the right", {100, 50, 400, 570}, {820, 680}, {500, 50, 820, 680}},
        {"room on the left only", {1300, 50, 400, 570}, {820, 680}, {480, 50, 820, 680}},
        {"narrower on the right", {755, 255, 410, 570}, {820, 680}, {1165, 255, 755, 680}},
        {"narrower on the left", {1100, 255, 410, 570}, {1200, 680}, {0, 255, 1100, 680}},
        {"no room: over the anchor, at the far edge", {200, 100, 1500, 570}, {1600, 680}, {320, 100, 1600, 680}},
        {"taller than the room below: moved up", {100, 600, 400, 570}, {820, 680}, {500, 400, 820, 680}},
        {"larger than the screen", {0, 0, 1800, 570}, {3000, 2000}, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BesideRect(c.anchor, c.wanted, 360, area), c.expected);
    }
}

// The title line of the charts: the model, its page's numbers in the window's order and
// separator, the sliders, and the end with its days.
TEST(ChartTitle, NamesTheModelItsNumbersTheSlidersAndHowTheRunEnded) {
    const struct {
        bool constant;
        sim::RunEnd end;
        double seconds;
        char separator;
        const char* title;
    } cases[] = {
        {true, sim::RunEnd::TargetRadius, 4711936, ',',
         "Постоянное ускорение — радиус старта 6578140 м, скорость 7784,255659 м/с, ускорение 0,001 м/с², радиус цели "
         "42221790 м, угол тяги 180°, точность 8, дискретность 6 — плановая высота достигнута за 54,54 сут"},
        {false, sim::RunEnd::Stopped, 86400, '.',
         "Переменное ускорение — радиус старта 6578140 м, скорость 7784.255659 м/с, расход 0.001 кг/с, скорость "
         "истечения 10000 м/с, начальная масса 10000 кг, угол тяги 180°, радиус цели 42221790 м, точность 8, "
         "дискретность 6 — расчет прекращен через 1.00 сут"},
        {false, sim::RunEnd::OutOfFuel, 0, '.', nullptr},
        {true, sim::RunEnd::TimeLimit, 0, '.', nullptr},
    };
    sim::FlightInputs inputs = sim::example::Inputs;
    inputs.Accuracy = 8;
    for (const auto& c : cases) {
        const std::string title = ChartTitle(c.constant, inputs, 6, c.end, c.seconds, c.separator);
        if (c.title) {
            EXPECT_EQ(title, c.title);
        } else {
            const char* end = c.end == sim::RunEnd::OutOfFuel ? " — топливо закончилось через 0.00 сут"
                                                              : " — расчет закончен через 0.00 сут";
            EXPECT_TRUE(title.ends_with(end)) << title;
        }
    }
}

// A run that ends at its first output point: a dot on every chart, wholly in view.
TEST_F(ChartTest, ARunOfOnePointShowsADotOnEveryChart) {
    ShortFlight("6578140");
    Start();
    ASSERT_EQ(window->Points().size(), 1u);
    RightClick(ChartsItem);
    ChartWindow* charts = window->Data().Charts();
    ASSERT_NE(charts, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(charts));
    const QImage shown = charts->Plot()->grab().toImage();
    for (std::size_t i = 0; i < charts->Charts().size(); ++i) {
        QCPAxisRect* chart = charts->Charts()[i];
        const QColor colour = chart->graphs().front()->pen().color();
        int dot = 0;
        const QRect area = chart->rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shown.pixelColor(QPoint(x, y) * shown.devicePixelRatio()) == colour) ++dot;
        EXPECT_GT(dot, 10) << i;
    }
}

struct ChartFileCase {
    const char* name;
    const char* typed;
    QString filter;  // empty: the dialog's first
    const char* file;
    QByteArray start;  // what the file begins with
};

// Why the file is not whole, or empty when it is: an SVG parses to its end as one svg
// element; a PDF ends with the offset of its cross-reference table, which is there.
std::string NotWhole(const QByteArray& bytes, const QString& suffix) {
    if (suffix == "svg") {
        QXmlStreamReader xml(bytes);
        if (xml.readNextStartElement() && xml.name() != QLatin1String("svg"))
            return "root " + xml.name().toString().toStdString();
        xml.skipCurrentElement();
        while (!xml.atEnd()) xml.readNext();
        if (xml.hasError()) return "not well-formed XML: " + xml.errorString().toStdString();
        return {};
    }
    if (suffix == "pdf") {
        const QRegularExpressionMatch tail =
            QRegularExpression("startxref\\s+(\\d+)\\s+%%EOF\\s*$").match(QString::fromLatin1(bytes.right(64)));
        if (!tail.hasMatch()) return "no startxref and %%EOF at the end";
        const qsizetype xref = tail.captured(1).toLongLong();
        if (bytes.mid(xref, 4) != "xref") return "startxref " + std::to_string(xref) + " points at no xref table";
        return {};
    }
    return QImage::fromData(bytes).isNull() ? "no image" : "";
}

void PrintTo(const ChartFileCase& c, std::ostream* os) { *os << c.name; }

class ChartFileTest : public ChartTest, public ::testing::WithParamInterface<ChartFileCase> {};

TEST_P(ChartFileTest, TheChartsAreSavedInTheFormatOfTheirName) {
    const ChartFileCase& c = GetParam();
    ChartWindow* charts = OpenCharts();
    ASSERT_NE(charts, nullptr);
    typed = {At(c.typed)};
    filter = c.filter;
    QTest::mouseClick(charts->SaveButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QString("Сохранить графики"));
    EXPECT_TRUE(dialogs[0].proposed.startsWith("veldarin-charts-") && dialogs[0].proposed.endsWith(".png"));
    EXPECT_EQ(messages.size(), 1u);  // the end message only
    const QByteArray bytes = ReadAll(At(c.file));
    EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(64).toStdString();
    EXPECT_EQ(NotWhole(bytes, QFileInfo(At(c.file)).suffix()), "");
    EXPECT_EQ(Tree(tmp.path()), QStringList{At(c.file)});
    if (QByteArray(c.name) == "Png") {
        EXPECT_EQ(QImage(At(c.file)).size(), charts->Plot()->size() * charts->devicePixelRatioF());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ChartFileTest,
    ::testing::Values(ChartFileCase{"Png", "charts", {}, "charts.png", "\x89PNG\r\n"},
                      ChartFileCase{"Svg", "charts.svg", {}, "charts.svg", "<?xml"},
                      ChartFileCase{"PdfByFilter", "charts", "PDF (*.pdf)", "charts.pdf", "%PDF-"}),
    [](const ::testing::TestParamInfo<ChartFileCase>& param) { return std::string(param.param.name); });

TEST_F(ChartTest, ClosingTheMainWindowClosesTheChartsAndEndsTheProgram) {
    ChartWindow* charts = OpenCharts();
    ASSERT_NE(charts, nullptr);
    ASSERT_TRUE(charts->isVisible());
    window->close();
    EXPECT_FALSE(charts->isVisible());
    EXPECT_EQ(programEnds, std::vector<int>{0});
}

// Qt's SVG writer keeps no clip: the curves are cut to their charts before. Through a
// parabola the semi-major axis leaves its chart's height, zoomed in every curve its width.
TEST_F(ChartTest, TheSvgKeepsEveryCurveInsideItsChartAndHasTheTitle) {
    Type(ui::AccelerationConst, "1");
    Type(ui::RadiusEndConst, "100000000");
    ChartWindow* charts = OpenCharts();
    ASSERT_NE(charts, nullptr);
    QCPAxisRect* axis = charts->Charts()[charts::SemiMajorAxis];
    bool found = false;
    const QCPRange shown = axis->axis(QCPAxis::atLeft)->range();
    const QCPRange values = axis->graphs().front()->getValueRange(found);
    ASSERT_TRUE(values.upper > shown.upper && values.lower < shown.lower);
    Wheel(charts->Plot(), axis->rect().center(), 8);

    typed = {At("charts.svg")};
    QTest::mouseClick(charts->SaveButton(), Qt::LeftButton);
    QFile file(At("charts.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::vector<QString> strokes;  // of the groups open
    std::vector<QTransform> transforms;
    std::vector<int> points(charts::QuantityCount), outside(charts::QuantityCount);
    QString texts;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
            strokes.pop_back();
            transforms.pop_back();
        }
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("g")) {
            strokes.push_back(a.value("stroke").toString());
            QTransform t;
            const QRegularExpressionMatch m =
                QRegularExpression("matrix\\(([^,]+),([^,]+),([^,]+),([^,]+),([^,]+),([^)]+)\\)")
                    .match(a.value("transform"));
            if (m.hasMatch())
                t = QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                               m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble());
            transforms.push_back(t);
        } else if (xml.name() == QLatin1String("text")) {
            texts += xml.readElementText() + "\n";
        } else if (xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("path")) {
            ASSERT_EQ(xml.name(), QLatin1String("polyline"));
            for (int q = 0; q < charts::QuantityCount; ++q) {
                if (strokes.empty() || strokes.back() != charts::CurveColours[q].name()) continue;
                // The pen's half width around the line's edge.
                const QRectF chart = QRectF(charts->Charts()[q]->rect()).adjusted(-1.5, -1.5, 1.5, 1.5);
                for (const QString& pair : a.value("points").toString().split(' ', Qt::SkipEmptyParts)) {
                    const QStringList xy = pair.split(',');
                    const QPointF at = transforms.back().map(QPointF(xy[0].toDouble(), xy[1].toDouble()));
                    ++points[q];
                    if (!chart.contains(at)) ++outside[q];
                }
            }
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (int q = 0; q < charts::QuantityCount; ++q) {
        EXPECT_GT(points[q], 20) << q;
        EXPECT_EQ(outside[q], 0) << q;
    }
    // The title as the window shows it, its lines as they break there.
    const QString title = charts->Title()->text();
    EXPECT_TRUE(title.startsWith("Постоянное ускорение — радиус старта 6578140 м, ")) << title.toStdString();
    EXPECT_TRUE(texts.simplified().contains(title.simplified())) << texts.toStdString();
}
