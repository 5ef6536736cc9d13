#pragma once

#include "store/catalogue_schema.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace cw {

class RecordSet;
class WindowServices;

// The Find dialog: searches the catalogue by artist, title or label for a whole-field match in
// any letter case. Modeless beside the main window. The first press of Find lands on the first
// match in stored order; pressing it again with the same term and field goes on to the next
// match after the main window's current record, round to the first again.
class frmFind : public QDialog {
    Q_OBJECT
public:
    // The main window's record set, which each search reads (from one committed state of the
    // catalogue); throws DbError when the catalogue is not open.
    using Records = std::function<RecordSet&()>;
    // What became of showing a match.
    enum class Shown {
        Record,
        NoSuchRecord,
        EditKept, // the user kept the main window's edit on screen: nothing moved
    };
    // Makes the record with this key current in the main window, after writing a pending edit
    // back. A refused write-back throws, and the dialog shows why.
    using ShowRecord = std::function<Shown(std::int64_t key)>;

    // cataloguePath: the catalogue the main window has open, which a search first checks is
    // still in place.
    frmFind(WindowServices& services, QString cataloguePath, Records records, ShowRecord showRecord,
            QWidget* parent = nullptr);

    QLineEdit* txtSearch() const { return txtSearch_; }
    QLabel* Label1() const { return Label1_; }
    QPushButton* btnFind() const { return btnFind_; }
    QPushButton* btnClose() const { return btnClose_; }
    QRadioButton* rbtArtist() const { return rbtArtist_; }
    QRadioButton* rbtAlbum() const { return rbtAlbum_; }
    QRadioButton* rbtByLabel() const { return rbtByLabel_; }

    // What F1 runs: the program's help, which applies here too.
    void setHelpCommand(std::function<void()> command) { helpCommand_ = std::move(command); }

public slots:
    void btnFind_Click();
    void btnClose_Click();

protected:
    // Enter and Escape press no button here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Search {
        Field field;
        QString term;
    };
    Field chosenField() const;

    WindowServices& services_;
    QString cataloguePath_;
    Records records_;
    ShowRecord showRecord_;
    // The last search that ended with its match shown or with "Record not found".
    std::optional<Search> last_;
    std::function<void()> helpCommand_;
    QLineEdit* txtSearch_ = nullptr;
    QLabel* Label1_ = nullptr;
    QPushButton* btnFind_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    QRadioButton* rbtArtist_ = nullptr;
    QRadioButton* rbtAlbum_ = nullptr;
    QRadioButton* rbtByLabel_ = nullptr;
};

} // namespace cw
