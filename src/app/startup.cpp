#include "startup.h"

#include "install_paths.h"
#include "main_window/frm_data_ent.h"
#include "window_services.h"

#include <QApplication>
#include <memory>

namespace cw {

int runCratewise(QApplication& app, WindowServices& services, const StartupOptions& options) {
    (void)options;
    auto window = std::make_unique<frmDataEnt>(services, catalogueFilePathInCurrentDirectory());
    int status = 0;
    QObject::connect(window.get(), &frmDataEnt::endProgram, &app, [&status](int code) {
        status = code;
        // All windows go at once.
        QApplication::exit(code);
    });
    if (!window->Form_Load()) {
        return 1;
    }
    const int loopStatus = app.exec();
    return status != 0 ? status : loopStatus;
}

} // namespace cw
