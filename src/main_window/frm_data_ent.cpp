#include "main_window/frm_data_ent.h"

#include "main_window/fit_to_values.h"
#include "main_window/record_binding.h"
#include "main_window/shortcut_override_filter.h"
#include "reports/report_output_window.h"
#include "services/captioned_combo.h"
#include "services/character_limit.h"
#include "services/fonts.h"
#include "services/handler_guard.h"
#include "services/limited_text_edit.h"
#include "services/mirrored_placement.h"
#include "services/twips.h"
#include "services/window_icon.h"
#include "services/window_services.h"
#include "store/catalogue_session.h"
#include "store/db_error.h"
#include "store/field_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>

namespace cw {
namespace {

struct FieldRow {
    Field field;       // also the index of lblLabels and txtFields
    int top;           // twips
    int width, height; // of the input control, twips
};

// In the order they stand on the window; the captions and limits are the fields' own.
constexpr FieldRow kRows[] = {
    {Field::AlblumId, 840, 975, 285},       {Field::Artist, 1200, 2295, 285},
    {Field::Title, 1560, 2295, 285},        {Field::Label, 1920, 2295, 285},
    {Field::MusicType, 2280, 1455, 315},    {Field::MediaType, 2640, 1455, 315},
    {Field::Value, 3000, 1095, 285},        {Field::YearRecorded, 3360, 615, 285},
    {Field::DatePurchased, 3720, 975, 285}, {Field::Notes, 4080, 3375, 1455},
};

bool isComboField(Field f) {
    return f == Field::MediaType || f == Field::MusicType;
}

} // namespace

frmDataEnt::frmDataEnt(WindowServices& services, QString cataloguePath, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      services_(services), cataloguePath_(std::move(cataloguePath)) {
    setObjectName(QStringLiteral("frmDataEnt"));
    setWindowTitle(kMainCaption);
    setWindowIcon(cratewiseIcon());

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("clientArea"));
    client_->setFixedSize(twipsSize(9345, 6390));
    // Every control on the client area, inputs and pick lists included, takes the form's font
    // (the captions set their own), so values fit the boxes sized for it.
    client_->setFont(formFont());
    setCentralWidget(client_);

    buildBands();
    buildFields();
    buildMenus();
    buildReportControls();
    buildCommonDialog();

    // Right to left, the hand-placed grid mirrors as the menus, toolbar and status bar do.
    MirroredPlacement::install(*client_);

    // The fixed frame: the window is exactly its client area plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(twipsPoint(1695, 1995));
}

frmDataEnt::~frmDataEnt() {
    // Report windows read the catalogue on connections of their own: they go before the
    // binding closes it, so the last connection to close is the window's, which folds the log
    // into the file and leaves it in the rollback journal.
    qDeleteAll(findChildren<ReportOutputWindow*>(QString(), Qt::FindDirectChildrenOnly));
    // So does the album list, a top-level window of its own (no parent: its own taskbar entry).
    delete browse_;
}

void frmDataEnt::buildBands() {
    buildToolbar();

    Line2_ = new QFrame(client_);
    Line2_->setObjectName(QStringLiteral("Line2"));
    Line2_->setFrameShape(QFrame::HLine);
    Line2_->setFrameShadow(QFrame::Plain);
    Line2_->setGeometry(0, 0, twips(9360), 1);

    Line1_ = new QFrame(client_);
    Line1_->setObjectName(QStringLiteral("Line1"));
    Line1_->setFrameShape(QFrame::HLine);
    Line1_->setFrameShadow(QFrame::Plain);
    Line1_->setGeometry(0, twips(480), twips(9360), 1);

    buildBinding();

    buildStatusBar();
}

void frmDataEnt::buildFields() {
    const QFont captionFont = layoutFont(QStringLiteral("System"), 9.75, true);
    auto* filter = new ShortcutOverrideFilter(this);
    for (const FieldRow& row : kRows) {
        const int index = fieldIndex(row.field);
        // The pick lists take any text; the other text boxes stop at the field's size.
        const int maxLength = isComboField(row.field) ? 0 : fieldDef(row.field).size;
        auto* label = new QLabel(fieldCaption(row.field) + QLatin1Char(':'), client_);
        label->setObjectName(QStringLiteral("lblLabels(%1)").arg(index));
        label->setGeometry(twipsRect(120, row.top, 1815, 255));
        label->setFont(captionFont);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lblLabels_.at(size_t(index)) = label;

        QWidget* input = nullptr;
        if (isComboField(row.field)) {
            auto* combo = new CaptionedComboBox(client_);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr); // what the user types is what is stored
            combo->setMaxVisibleItems(16);
            combo->lineEdit()->installEventFilter(filter);
            if (row.field == Field::MediaType) {
                combo->setObjectName(QStringLiteral("cboMedium"));
                combo->setEditText(QStringLiteral("Cassette"));
                cboMedium_ = combo;
            } else {
                combo->setObjectName(QStringLiteral("cboMusicType"));
                combo->setEditText(QStringLiteral("Soft Rock"));
                cboMusicType_ = combo;
            }
            input = combo;
        } else if (row.field == Field::Notes) {
            auto* notes = new LimitedTextEdit(client_);
            notes->setMaxLength(maxLength);
            notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            input = notes;
            txtFields_.at(9) = notes;
        } else {
            auto* edit = new QLineEdit(client_);
            if (maxLength > 0) {
                new CharacterLimit(maxLength, edit);
            }
            input = edit;
            txtFields_.at(size_t(index)) = edit;
        }
        if (!isComboField(row.field)) {
            input->setObjectName(QStringLiteral("txtFields(%1)").arg(index));
        }
        input->setGeometry(twipsRect(2160, row.top, row.width, row.height));
        if (auto* combo = qobject_cast<CaptionedComboBox*>(input)) {
            combo->setCaption(fieldCaption(row.field));
        } else {
            input->setAccessibleName(fieldCaption(row.field));
        }
        input->installEventFilter(filter);
        label->setBuddy(input);
    }
    for (const Field f : kAllFields) {
        QWidget* control = f == Field::MediaType   ? cboMedium_
                           : f == Field::MusicType ? cboMusicType_
                                                   : txtFields_.at(size_t(fieldIndex(f)));
        Data1_->bind(control, f);
    }
    widenToFit(*lineField(8), datesOfAYear());

    // The key is bound but never shown.
    lblLabels_.at(0)->hide();
    txtFields_.at(0)->hide();

    // Artist, Title, Label, Value, Year, Date, Notes, Music Type, Media Type, and round.
    QWidget* order[] = {txtFields_.at(1), txtFields_.at(2), txtFields_.at(3),
                        txtFields_.at(6), txtFields_.at(7), txtFields_.at(8),
                        txtFields_.at(9), cboMusicType_,    cboMedium_};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    setTabOrder(cboMedium_, txtFields_.at(1));
    txtFields_.at(1)->setFocus();
}

QLineEdit* frmDataEnt::lineField(int n) const {
    return qobject_cast<QLineEdit*>(txtFields(n));
}

LimitedTextEdit* frmDataEnt::notesField() const {
    return qobject_cast<LimitedTextEdit*>(txtFields_.at(9));
}

QAction* frmDataEnt::action(const char* objectName) const {
    return findChild<QAction*>(QString::fromLatin1(objectName));
}

void frmDataEnt::guarded(const std::function<void()>& handler) {
    runGuarded(services_, handler, kMainCaption);
}

bool frmDataEnt::storeBeforeEnd() {
    bool stored = false;
    guarded([&] {
        try {
            stored = Data1_->close();
        } catch (const DbError& e) {
            if (e.number() == ErrKeysUsedUp) {
                // No number is left for the record: storing it can never work, so the user
                // may leave without it, once asked.
                stored = services_.messageBox(e.description() +
                                                  QStringLiteral("\n\nDiscard the change to the "
                                                                 "current record and exit?"),
                                              MsgYesNoQuestion, kMainCaption) == MessageAnswer::Yes;
                return;
            }
            if (e.number() != ErrCatalogueGone) {
                throw;
            }
            // Nothing can be stored any more: say so, and let the user leave.
            const QString reason = catalogueGoneReason(cataloguePath_);
            services_.messageBox((reason.isEmpty() ? e.description() : reason) +
                                     QStringLiteral(" The change to the current record cannot "
                                                    "be stored; Cratewise ends without it."),
                                 MsgExclamation, kMainCaption);
            stored = true;
        }
    });
    return stored;
}

// The close box: the binding writes a pending edit, and the program ends with every window.
// A refused edit keeps the window open with the user's input, so nothing is lost.
void frmDataEnt::closeEvent(QCloseEvent* event) {
    if (ending_) {
        event->accept();
        return;
    }
    if (!storeBeforeEnd()) {
        event->ignore();
        return;
    }
    event->accept();
    ending_ = true;
    emit endProgram(closeCatalogue());
}

// The catalogue closed before the window goes, so that what closing could not do is said
// while the user can still read it.
int frmDataEnt::closeCatalogue() {
    QString notice;
    // Folding the log back may wait a few seconds for another program's reader.
    services_.setMousePointer(PointerHourglass);
    guarded([&] { notice = Data1_->closeCatalogue(); });
    services_.setMousePointer(PointerDefault);
    if (notice.isEmpty()) {
        return 0;
    }
    services_.messageBox(notice, MsgExclamation, kMainCaption);
    return 1;
}

// File > Exit stores a pending edit as the close box does, rather than dropping it.
void frmDataEnt::mnuExit_Click() {
    if (ending_ || !storeBeforeEnd()) {
        return;
    }
    ending_ = true;
    emit endProgram(closeCatalogue());
}

} // namespace cw
