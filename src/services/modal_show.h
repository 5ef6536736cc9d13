#pragma once

class QWidget;

namespace cw {

// Shows a window application-modal and returns once it is hidden, closed or destroyed; the
// rest of the program takes no input meanwhile. Unlike QDialog::exec, a window that is hidden
// while it is still being shown (a short timer firing inside the show) does not leave the
// caller waiting for ever.
void showModal(QWidget& window);

} // namespace cw
