#include "main_window/frm_data_ent.h"

#include "main_window/record_binding.h"
#include "store/db_error.h"

#include <exception>

namespace cw {
namespace {

void say(std::FILE* err, const QString& text) {
    std::fputs(("cratewise: " + text + QLatin1Char('\n')).toLocal8Bit().constData(), err);
    std::fflush(err);
}

} // namespace

void frmDataEnt::endForSession(std::FILE* err) {
    if (ending_) {
        return;
    }
    ending_ = true;
    int status = 0;
    const auto notStored = [&](const QString& why) {
        say(err, QStringLiteral("the change to the current record was not stored%1")
                     .arg(why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why));
        status = 1;
    };
    // An edit of a record another program deleted is kept as a new record: nobody can be asked,
    // and storing loses nothing.
    Data1_->setGoneQuestion([] { return RecordBinding::GoneChoice::StoreAsNew; });
    try {
        if (!Data1_->close()) {
            notStored({});
        }
    } catch (const DbError& e) {
        notStored(e.description());
    } catch (const std::exception& e) {
        notStored(QString::fromUtf8(e.what()));
    }
    // The catalogue is closed here, so what folding the log back could not do is said on
    // stderr: at a session's end nobody reads a box.
    try {
        const QString notice = Data1_->closeCatalogue();
        if (!notice.isEmpty()) {
            say(err, notice);
            status = 1;
        }
    } catch (const std::exception& e) {
        say(err, QString::fromUtf8(e.what()));
        status = 1;
    }
    emit endProgram(status);
}

} // namespace cw
