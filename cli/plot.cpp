#include "plot.h"

#include <cstdio>

#include <QApplication>

#include "input_boxes.h"
#include "number_text.h"

namespace cli {

namespace {

QString Inputs(const Options& o) {
    const sim::ThrustPage page = o.flight.constant ? sim::ThrustPage::Const : sim::ThrustPage::Var;
    QStringList parts;
    for (const sim::InputBoxRow& row : sim::InputBoxes) {
        if (row.page != page) continue;
        const auto value = sim::TextToNumber(o.flight.texts[row.box], '.');
        parts << QStringLiteral("%1 %2").arg(QString::fromUtf8(row.option),
                                             QString::fromStdString(sim::NumberToText(value.value_or(0), '.')));
    }
    parts << QStringLiteral("accuracy %1").arg(o.flight.accuracy) << QStringLiteral("discret %1").arg(o.flight.discret);
    return parts.join(QStringLiteral(", "));
}

QString Ending(const FlightResult& r) {
    const QString days = QString::number(r.flightTime / 86400, 'f', 2);
    switch (r.end) {
    case sim::RunEnd::TargetRadius: return QStringLiteral("target radius reached after %1 days").arg(days);
    case sim::RunEnd::OutOfFuel: return QStringLiteral("out of fuel after %1 days").arg(days);
    case sim::RunEnd::TimeLimit: return QStringLiteral("time limit reached after %1 days").arg(days);
    case sim::RunEnd::Stopped:
        return QStringLiteral("stopped after %1 evaluations, %2 days").arg(r.counts.evaluations).arg(days);
    case sim::RunEnd::Fault:
    case sim::RunEnd::Unloaded: break;
    }
    return QStringLiteral("run error after %1 days").arg(days);
}

}  // namespace

QByteArray DrawFlight(const Options& o, const sim::FlightParams& fp, const FlightResult& result,
                      std::vector<charts::FlightPoint> points) {
    // No display is needed, nor looked for: the picture is the same over ssh and in CI.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "veldarin-flight";
    char* argv[] = {name, nullptr};
    // Qt's own notes (such as a missing XDG_RUNTIME_DIR) are not the program's messages.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "veldarin-flight: %s\n", message.toLocal8Bit().constData());
    });
    QApplication app(argc, argv);

    charts::FlightPicture picture;
    picture.title = QStringLiteral("%1 — %2 — %3")
                        .arg(o.flight.constant ? QStringLiteral("constant acceleration") : QStringLiteral("variable acceleration"),
                             Inputs(o), Ending(result));
    picture.radiusBgn = fp.RadiusBgn;
    picture.radiusEnd = fp.RadiusEnd;
    picture.points = std::move(points);
    return charts::RenderFlightPicture(picture, QString::fromStdString(o.plotFormat));
}

}  // namespace cli
