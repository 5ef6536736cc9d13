#pragma once

#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;
class QTimer;

namespace cw {

class WindowServices;

inline const QString kVersionCaption = QStringLiteral("Cratewise Version 1.0");

// The title window of the start-up: a plain yellow rectangle with no frame, shown modally
// until its one-shot timer enables the main window and closes it. Nothing the user does
// closes it sooner. The timer counts from the moment the window is shown, on a precise timer,
// so the splash stays up for its interval to within a few milliseconds.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    frmSplash(WindowServices& services, QWidget& mainWindow, int intervalMs = 4000);
    ~frmSplash() override;

    QFrame* Shape1() const { return Shape1_; }
    QLabel* lblTitle1() const { return lblTitle1_; }
    QLabel* lblTitle3() const { return lblTitle3_; }
    QLabel* lblNotice() const { return lblNotice_; }
    QLabel* Label1() const { return Label1_; }
    QTimer* tmrSplash() const { return tmrSplash_; }

public slots:
    void tmrSplash_Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Escape and the window manager's close ask for this; only the timer may close.
    void reject() override;

private:
    QLabel* addLabel(const char* name, const QString& text, const QRect& place, const QFont& font,
                     Qt::Alignment alignment);

    WindowServices& services_;
    QPointer<QWidget> mainWindow_;
    QFrame* Shape1_ = nullptr;
    QLabel* lblTitle1_ = nullptr;
    QLabel* lblTitle3_ = nullptr;
    QLabel* lblNotice_ = nullptr;
    QLabel* Label1_ = nullptr;
    QTimer* tmrSplash_ = nullptr;
    bool closing_ = false;
    bool shown_ = false;
};

} // namespace cw
