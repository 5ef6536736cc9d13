/*
 * Builds a fixed-size, modal information box and manages its life. The box only hides itself or
 * notes that it was closed; AboutBox reads that note once the modal show returns, then keeps the
 * box for next time or deletes it. The catalogue's path and the help command are handed over when
 * a box is loaded, before it is shown.
 */
#include "app/frm_info.h"

#include "app/frm_splash.h"
#include "services/fixed_colours.h"
#include "services/fonts.h"
#include "services/handler_guard.h"
#include "services/modal_show.h"
#include "services/twips.h"
#include "services/window_icon.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace cw {

// CustomizeWindowHint drops the default title bar buttons, so just the ones listed appear and the
// box has no minimise or maximise button.
frmInfo::frmInfo(WindowServices& services, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      services_(services) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(kVersionCaption);
    setWindowIcon(resourceIcon(QStringLiteral(":/icons/smiley.svg")));
    setPalette(paletteOn(palette(), kYellow));
    setAutoFillBackground(true);
    setFont(layoutFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    setSizeGripEnabled(false);
    setGeometry(QRect(twipsPoint(2895, 3270), twipsSize(6705, 4230)));
    setFixedSize(twipsSize(6705, 4230));

    lblInfo1_ = addLabel("lblInfo1",
                         QStringLiteral("Cratewise Version 1.0 keeps a catalogue of your music "
                                        "collection, one album at a time: artist, title, "
                                        "label, media, music type, value and dates."),
                         twipsRect(1320, 360, 3975, 855), Qt::AlignLeft);
    lblInfo1_->setFont(layoutFont(QStringLiteral("MS Sans Serif"), 8.25, false));
    lblInfo1_->setWordWrap(true);
    // This line and the next hold default wording, which showCatalogue replaces when a path is
    // known.
    lblbInfo2_ = addLabel("lblbInfo2", QStringLiteral("Catalogue: Cratewise Data.cwf"),
                          twipsRect(1320, 1320, 4095, 255), Qt::AlignLeft);
    lblInfo3_ = addLabel("lblInfo3", QStringLiteral("in the folder it was started from"),
                         twipsRect(1320, 1680, 4095, 255), Qt::AlignHCenter);
    Label1_ = addLabel("Label1", QStringLiteral("Free software, MIT licence"),
                       twipsRect(1320, 2040, 4335, 375), Qt::AlignLeft);
    lblInfo4_ = addLabel("lblInfo4", QStringLiteral("© Cratewise contributors"),
                         twipsRect(1680, 2520, 3615, 255), Qt::AlignLeft);
    Label2_ = addLabel("Label2", QStringLiteral("Press F1 for help"),
                       twipsRect(1800, 3000, 3375, 375), Qt::AlignLeft);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(twipsRect(2760, 3600, 1215, 495));
    cmdOK_->setFont(layoutFont(QStringLiteral("System"), 9.75, true));
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &frmInfo::cmdOK_Click);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("helpKey"));
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &frmInfo::showHelp);
}

frmInfo::~frmInfo() = default;

void frmInfo::showCatalogue(const QString& path) {
    const QFileInfo file(path);
    lblbInfo2_->setText(lblbInfo2_->fontMetrics().elidedText(
        QStringLiteral("Catalogue: ") + file.fileName(), Qt::ElideMiddle, lblbInfo2_->width()));
    // The paths are compared as text, so the same folder reached through a symbolic link counts as
    // another. When they match, the constructor's wording stays.
    if (file.absolutePath() != QDir::current().absolutePath()) {
        lblInfo3_->setText(lblInfo3_->fontMetrics().elidedText(
            QStringLiteral("in ") + QDir::toNativeSeparators(file.absolutePath()), Qt::ElideMiddle,
            lblInfo3_->width()));
    }
}

QLabel* frmInfo::addLabel(const char* name, const QString& text, const QRect& place,
                          Qt::Alignment alignment) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(alignment | Qt::AlignTop);
    return label;
}

void frmInfo::cmdOK_Click() {
    // Hiding sends no close event, so closed_ stays false and AboutBox keeps the box loaded.
    runGuarded(services_, [this] { hide(); });
}

void frmInfo::showHelp() {
    runGuarded(services_, [this] {
        hide();
        if (helpCommand_) {
            helpCommand_();
        }
    });
}

void frmInfo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // QDialog would answer Escape with reject() and hide the box; other keys, Enter for the
        // default button among them, still go to it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmInfo::closeEvent(QCloseEvent* event) {
    // Only noted here: the box is still handling its own event, so deleting it has to wait for
    // AboutBox::showModal.
    closed_ = true;
    QDialog::closeEvent(event);
}

AboutBox::~AboutBox() {
    // The pointer is null if the owner has already destroyed the box, and deleting null does
    // nothing, so either may go first.
    delete box_.data();
}

void AboutBox::showModal() {
    if (!box_) {
        box_ = new frmInfo(services_, &owner_);
        box_->setHelpCommand(helpCommand_);
        if (!catalogue_.isEmpty()) {
            // A box kept from an earlier show is not told again, so a path set since then appears
            // once a new box is loaded.
            box_->showCatalogue(catalogue_);
        }
    }
    // Without cw:: the name would find this method itself, which takes no argument.
    cw::showModal(*box_);
    // The modal show has returned, so nothing of the box is on the stack any more.
    if (box_ && box_->closedByCloseBox()) {
        // Deleting the box clears box_, so the next call loads a new one whose closed_ is false.
        delete box_.data();
    }
}

} // namespace cw
