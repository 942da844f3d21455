#include <QApplication>

#include "event_gate.h"
#include "frm_main.h"

int main(int argc, char* argv[]) {
    gate::Install();
    QApplication app(argc, argv);
    ui::SetUpApplication();
    frmMain window;
    window.show();
    return app.exec();
}
