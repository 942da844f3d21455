// SPDX-License-Identifier: GPL-3.0-or-later
// The plotting module of veldarin-flight: the only place the program starts a
// QApplication, on Qt's offscreen platform.
#include <cstdio>
#include <string>
#include <type_traits>

#include <QApplication>

#include "flight_charts.h"
#include "flight_point.h"

namespace {

// A QApplication for one drawing: the picture is drawn in a process of its own.
template <class Draw>
bool WithQt(const std::string& format, std::string& bytes, const Draw& draw) {
    // No display is needed, nor looked for: the picture is the same over ssh and in CI.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own notes (such as a missing XDG_RUNTIME_DIR) are not the program's messages.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "veldarin-flight: %s\n", message.toLocal8Bit().constData());
    });
    int argc = 1;
    char name[] = "veldarin-flight";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    const QByteArray drawn = draw(QString::fromStdString(format));
    bytes.assign(drawn.constData(), static_cast<std::size_t>(drawn.size()));
    return !drawn.isEmpty();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool veldarin_draw_picture(const charts::FlightPicture& picture,
                                                                             const std::string& format,
                                                                             std::string& bytes) {
    static_assert(std::is_same_v<decltype(&veldarin_draw_picture), charts::DrawPictureFunction>);
    return WithQt(format, bytes, [&](const QString& f) { return charts::RenderFlightPicture(picture, f); });
}

extern "C" __attribute__((visibility("default"))) bool veldarin_draw_front(const charts::FrontPicture& picture,
                                                                           const std::string& format,
                                                                           std::string& bytes) {
    static_assert(std::is_same_v<decltype(&veldarin_draw_front), charts::DrawFrontFunction>);
    return WithQt(format, bytes, [&](const QString& f) { return charts::RenderFrontPicture(picture, f); });
}
