#pragma once

#include "store/catalogue_schema.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace cw {

class WindowServices;

// The Find dialog: searches the catalogue by artist, title or label for a whole-field match in
// any letter case. Modeless beside the main window; each press of Find is one search on a
// connection of its own.
class frmFind : public QDialog {
    Q_OBJECT
public:
    // Makes the record with this key current in the main window; false if it could not
    // (a refused write-back there has been reported already).
    using ShowRecord = std::function<void(std::int64_t key)>;

    frmFind(WindowServices& services, QString cataloguePath, ShowRecord showRecord,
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
    Field chosenField() const;

    WindowServices& services_;
    QString cataloguePath_;
    ShowRecord showRecord_;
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
