/*
 * Shows a fixed-size title window for a set time and then hands over to the main window. The
 * constructor lays out the frame and labels and prepares a one-shot timer without starting it; the
 * first showEvent() starts it. On timeout tmrSplash_Timer() enables the main window, sets closing_
 * and closes the splash. Until closing_ is set, reject() does nothing, which is what keeps Escape
 * and close requests from ending the splash early.
 */
#include "app/frm_splash.h"

#include "services/fixed_colours.h"
#include "services/fonts.h"
#include "services/handler_guard.h"
#include "services/skip_taskbar.h"
#include "services/twips.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace cw {
namespace {

// A child widget leaves its background to its parent unless autoFillBackground is on, so the
// palette colour alone would not show.
void setBackground(QWidget& w, const QColor& colour) {
    w.setPalette(paletteOn(w.palette(), colour));
    w.setAutoFillBackground(true);
}

} // namespace

frmSplash::frmSplash(WindowServices& services, QWidget& mainWindow, int intervalMs)
    : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), services_(services),
      mainWindow_(&mainWindow) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(kVersionCaption);
    setBackground(*this, kYellow);
    setGeometry(QRect(twipsPoint(1815, 3570), twipsSize(9060, 3705)));
    setFixedSize(twipsSize(9060, 3705));

    // Later siblings stack above earlier ones. The frame is filled and the labels lie inside its
    // rectangle, so created after them it would cover them.
    Shape1_ = new QFrame(this);
    Shape1_->setObjectName(QStringLiteral("Shape1"));
    Shape1_->setGeometry(twipsRect(360, 360, 8535, 3030));
    Shape1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1_->setLineWidth(2);
    setBackground(*Shape1_, kLightYellow);

    const QFont information = layoutFont(QStringLiteral("MS Sans Serif"), 12, true);
    lblTitle1_ = addLabel("lblTitle1", kVersionCaption, twipsRect(1920, 600, 5445, 735),
                          layoutFont(QStringLiteral("Arial"), 20.25, true), Qt::AlignHCenter);
    lblTitle3_ = addLabel("lblTitle3", QStringLiteral("Music Collection Catalogue"),
                          twipsRect(2040, 1560, 5205, 375), information, Qt::AlignHCenter);
    lblNotice_ = addLabel("lblNotice", QStringLiteral("Every album in one place"),
                          twipsRect(2160, 2040, 5055, 375), information, Qt::AlignLeft);
    Label1_ = addLabel("Label1", QStringLiteral("Free software"), twipsRect(3600, 2520, 2535, 375),
                       information, Qt::AlignLeft);

    tmrSplash_ = new QTimer(this);
    tmrSplash_->setObjectName(QStringLiteral("tmrSplash"));
    tmrSplash_->setSingleShot(true);
    // A coarse timer may fire up to 5% late or early: 3.8 to 4.2 s for the splash.
    tmrSplash_->setTimerType(Qt::PreciseTimer);
    tmrSplash_->setInterval(intervalMs);
    connect(tmrSplash_, &QTimer::timeout, this, &frmSplash::tmrSplash_Timer);

    keepOutOfTaskbar(*this);
}

frmSplash::~frmSplash() = default;

QLabel* frmSplash::addLabel(const char* name, const QString& text, const QRect& place,
                            const QFont& font, Qt::Alignment alignment) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setWordWrap(false);
    setBackground(*label, kLightYellow);
    return label;
}

void frmSplash::tmrSplash_Timer() {
    runGuarded(services_, [this] {
        // The main window is held by QPointer and is not the splash's parent, so it may already be
        // gone.
        if (mainWindow_) {
            mainWindow_->setEnabled(true);
        }
        // Must come before close(): QDialog's close handler calls reject(), which ignores the
        // request while closing_ is false, and the splash would stay up.
        closing_ = true;
        close();
    });
}

void frmSplash::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The interval is how long the user sees the splash, so it counts from the first show.
    if (!closing_ && !tmrSplash_->isActive() && !shown_) {
        shown_ = true;
        tmrSplash_->start();
    }
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // Swallowed here, so the key reaches neither QDialog's Escape and Enter handling nor a parent.
    event->accept();
}

void frmSplash::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void frmSplash::reject() {
    if (closing_) {
        // The timer's close also ends here, so a modal run of the splash finishes with the
        // Rejected result.
        QDialog::reject();
    }
}

} // namespace cw
