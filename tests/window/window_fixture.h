#pragma once

#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "services/limited_text_edit.h"
#include "store/catalogue_file.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace cw::test {

// A catalogue in a temporary current folder and the real main window over it, started as the
// program starts it, with the binding open.
class WindowFixture : public ::testing::Test {
protected:
    // Rows as SQL VALUES lists for (Artist, Title, Label, MediaType, MusicType, Value,
    // YearRecorded, DatePurchased, Notes).
    void makeCatalogue(const QStringList& rows = {}) {
        createCatalogueFile(path);
        for (const QString& row : rows) {
            const QByteArray sql =
                "INSERT INTO Alblums (Artist, Title, Label, MediaType, "
                "MusicType, Value, YearRecorded, DatePurchased, Notes) VALUES (" +
                row.toUtf8() + ")";
            execSql(path, sql.constData());
        }
    }

    void startWindow() {
        window = std::make_unique<frmDataEnt>(services, path);
        ASSERT_TRUE(window->Form_Load());
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents(); // the binding opens once the load handler returned
        window->txtFields(1)->setFocus();
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
    }

    QLineEdit* field(int n) const { return window->lineField(n); }
    QLineEdit* field(Field f) const { return window->lineField(fieldIndex(f)); }
    QString text(int n) const { return window->lineField(n)->text(); }
    QString caption() const { return window->Data1()->Caption(); }

    // Replaces a field's text as a user would: select all, type.
    void type(QWidget* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    QString stored(const char* sql) const {
        Database db = Database::open(path, Database::Mode::ReadOnly);
        Statement s = db.prepare(sql);
        return s.step() ? (s.isNull(0) ? QStringLiteral("<null>") : s.columnText(0)) : QString();
    }

    TempCurrentDir dir;
    // What the windows keep in the settings (the album list's place) stays in the test's
    // folder, never the user's.
    bool settingsInDir_ = [this] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        return true;
    }();
    QString path = dir.file(QStringLiteral("Cratewise Data.cwf"));
    RecordingWindowServices services;
    std::unique_ptr<frmDataEnt> window;
};

} // namespace cw::test
