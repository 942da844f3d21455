#include <QApplication>

#include "frm_main.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ui::SetUpApplication();
    ui::LoadQtTranslation();
    frmMain window;
    window.show();
    return app.exec();
}
