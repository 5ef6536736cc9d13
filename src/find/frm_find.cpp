#include "find/frm_find.h"

#include "services/access_keys.h"
#include "services/busy_pointer.h"
#include "services/fonts.h"
#include "services/handler_guard.h"
#include "services/mirrored_placement.h"
#include "services/twips.h"
#include "services/window_icon.h"
#include "services/window_services.h"
#include "store/catalogue_schema.h"
#include "store/catalogue_session.h"
#include "store/record_set.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace cw {
namespace {

const QString kTitle = QStringLiteral("Cratewise 1.0");

} // namespace

frmFind::frmFind(WindowServices& services, QString cataloguePath, Records records,
                 ShowRecord showRecord, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      services_(services), cataloguePath_(std::move(cataloguePath)), records_(std::move(records)),
      showRecord_(std::move(showRecord)) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));
    setWindowIcon(cratewiseIcon());
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // The client area's top-left corner at its place on the screen, at its fixed size.
    setGeometry(twipsRect(1800, 2085, 6285, 2775));
    setFixedSize(twipsSize(6285, 2775));

    // The text box and the buttons take the form's font, as the main window's inputs do; the
    // caption and the options carry their own.
    setFont(formFont());
    const QFont systemBold = layoutFont(QStringLiteral("System"), 9.75, true);

    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setGeometry(twipsRect(2520, 360, 3255, 375));
    txtSearch_->setAccessibleName(QStringLiteral("Search Term"));

    Label1_ = new QLabel(QStringLiteral("Search Term:"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setGeometry(twipsRect(240, 360, 2055, 375));
    Label1_->setFont(systemBold);
    Label1_->setBuddy(txtSearch_);

    auto button = [this](const char* name, const QString& caption, QRect place) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(place);
        // Qt makes dialog buttons default on focus unless told; here Enter presses nothing.
        b->setAutoDefault(false);
        b->setDefault(false);
        ensureAccessKey(*b);
        return b;
    };
    btnFind_ = button("btnFind", QStringLiteral("&Find"), twipsRect(3120, 2040, 1215, 495));
    btnClose_ = button("btnClose", QStringLiteral("&Close"), twipsRect(4800, 2040, 1215, 495));

    auto option = [this, &systemBold](const char* name, const QString& caption, QRect place) {
        auto* r = new QRadioButton(caption, this);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(place);
        r->setFont(systemBold);
        return r;
    };
    // Radio buttons with one parent form one exclusive group.
    rbtArtist_ = option("rbtArtist", QStringLiteral("By Artist"), twipsRect(720, 1200, 1215, 495));
    rbtAlbum_ = option("rbtAlbum", QStringLiteral("By Title"), twipsRect(2520, 1200, 1455, 495));
    rbtByLabel_ =
        option("rbtByLabel", QStringLiteral("By Label"), twipsRect(4320, 1200, 1215, 495));
    rbtArtist_->setChecked(true);

    setTabOrder(txtSearch_, btnFind_);
    setTabOrder(btnFind_, btnClose_);
    setTabOrder(btnClose_, rbtArtist_);
    setTabOrder(rbtArtist_, rbtAlbum_);
    setTabOrder(rbtAlbum_, rbtByLabel_);
    txtSearch_->setFocus();
    // Right to left, the hand-placed controls mirror as the main window's do.
    MirroredPlacement::install(*this);

    connect(btnFind_, &QPushButton::clicked, this, &frmFind::btnFind_Click);
    connect(btnClose_, &QPushButton::clicked, this, &frmFind::btnClose_Click);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("helpKey"));
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        runGuarded(services_, [this] {
            if (helpCommand_) {
                helpCommand_();
            }
        });
    });
}

Field frmFind::chosenField() const {
    if (rbtAlbum_->isChecked()) {
        return Field::Title;
    }
    if (rbtByLabel_->isChecked()) {
        return Field::Label;
    }
    return Field::Artist;
}

void frmFind::btnFind_Click() {
    runGuarded(
        services_,
        [this] {
            const Field field = chosenField();
            const QString term = txtSearch_->text(); // exactly as typed
            // A press that fails (a refused write-back) changes nothing: pressed again, it does
            // what it would have done.
            const bool again = last_ && last_->field == field && last_->term == term;
            Shown shown = Shown::NoSuchRecord;
            {
                const BusyPointer busy(services_);
                // The window shows the catalogue it opened: a file put in its place meanwhile is
                // not searched, nor a key found in it shown from the old one.
                checkCatalogueInPlace(cataloguePath_);
                RecordSet& records = records_();
                const std::optional<std::int64_t> after =
                    again && records.hasCurrent()
                        ? std::optional<std::int64_t>(records.currentKey())
                        : std::nullopt;
                const SearchResult result = records.search(field, term, after);
                checkCatalogueInPlace(cataloguePath_);
                if (result.key && showRecord_) {
                    shown = showRecord_(*result.key);
                }
            }
            // The user chose to keep the edit and has been asked about it: that is all. The
            // press changed nothing, so pressed again it does what it would have done.
            if (shown == Shown::EditKept) {
                return;
            }
            if (shown == Shown::NoSuchRecord) {
                services_.messageBox(QStringLiteral("Record not found"), MsgExclamation, kTitle);
            }
            last_ = Search{field, term};
        },
        kTitle);
}

void frmFind::btnClose_Click() {
    close();
}

void frmFind::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace cw
