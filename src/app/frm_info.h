#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <utility>

class QLabel;
class QPushButton;

namespace cw {

class WindowServices;

// The About box: the program's name, what it does, where its catalogue lives, its licence
// and the help key. OK hides it and keeps it loaded; its close box discards it. F1 hides it
// as OK does and opens the program's help: the box is modal, and a help window opened under
// it could not be read or scrolled until the box went.
class frmInfo : public QDialog {
    Q_OBJECT
public:
    frmInfo(WindowServices& services, QWidget* owner);
    ~frmInfo() override;

    QLabel* lblInfo1() const { return lblInfo1_; }
    QLabel* lblbInfo2() const { return lblbInfo2_; }
    QLabel* lblInfo3() const { return lblInfo3_; }
    // Names the catalogue open in the window: its file, and its folder when that is not the
    // one the program was started from (the path shortened in its middle to fit).
    void showCatalogue(const QString& path);
    QLabel* Label1() const { return Label1_; }
    QLabel* lblInfo4() const { return lblInfo4_; }
    QLabel* Label2() const { return Label2_; }
    QPushButton* cmdOK() const { return cmdOK_; }

    // True once the close box has closed the box: it is to be discarded.
    bool closedByCloseBox() const { return closed_; }

    // What F1 runs once the box is hidden: the main window's Help > Contents.
    void setHelpCommand(std::function<void()> command) { helpCommand_ = std::move(command); }

public slots:
    void cmdOK_Click();
    void showHelp();

protected:
    // No cancel button: Escape presses nothing.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* addLabel(const char* name, const QString& text, const QRect& place,
                     Qt::Alignment alignment);

    WindowServices& services_;
    QLabel* lblInfo1_ = nullptr;
    QLabel* lblbInfo2_ = nullptr;
    QLabel* lblInfo3_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLabel* lblInfo4_ = nullptr;
    QLabel* Label2_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    std::function<void()> helpCommand_;
    bool closed_ = false;
};

// Help > About: shows the About box modally, loading it first when it is not loaded (the
// first time, or after its close box discarded it). Returns when the box is hidden or closed.
class AboutBox {
public:
    AboutBox(WindowServices& services, QWidget& owner, std::function<void()> helpCommand = {})
        : services_(services), owner_(owner), helpCommand_(std::move(helpCommand)) {}
    ~AboutBox();
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    void showModal();
    // The catalogue the box names (the main window's).
    void setCatalogue(QString path) { catalogue_ = std::move(path); }
    // The loaded box, or null.
    frmInfo* box() const { return box_; }

private:
    WindowServices& services_;
    QWidget& owner_;
    std::function<void()> helpCommand_;
    QString catalogue_;
    // Owned by owner_, so a hidden box goes with the main window.
    QPointer<frmInfo> box_;
};

} // namespace cw
