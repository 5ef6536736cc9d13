#include "main_window/frm_data_ent.h"

#include "main_window/record_binding.h"
#include "main_window/shortcut_override_filter.h"
#include "services/character_limit.h"
#include "services/fonts.h"
#include "services/handler_guard.h"
#include "services/limited_text_edit.h"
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
    int index; // of lblLabels and txtFields
    int top;   // twips
    const char* caption;
    int width, height; // of the input control, twips
    int maxLength;     // 0: the box sets no limit
};

// In the order they stand on the window. Indices 4 and 5 are the combo boxes.
constexpr FieldRow kRows[] = {
    {0, 840, "Album ID:", 975, 285, 0},        {1, 1200, "Artist:", 2295, 285, 40},
    {2, 1560, "Title:", 2295, 285, 40},        {3, 1920, "Label:", 2295, 285, 40},
    {5, 2280, "Music Type:", 1455, 315, 0},    {4, 2640, "Media Type:", 1455, 315, 0},
    {6, 3000, "Value:", 1095, 285, 8},         {7, 3360, "Year Recorded:", 615, 285, 0},
    {8, 3720, "Date Purchased:", 975, 285, 0}, {9, 4080, "Notes:", 3375, 1455, 255},
};

QString accessibleCaption(const char* caption) {
    QString s = QString::fromLatin1(caption);
    s.chop(1); // the colon
    return s;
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
    setCentralWidget(client_);

    buildBands();
    buildFields();
    buildMenus();
    buildReportControls();
    buildCommonDialog();

    // The fixed frame: the window is exactly its client area plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(twipsPoint(1695, 1995));
}

frmDataEnt::~frmDataEnt() = default;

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
        auto* label = new QLabel(QString::fromLatin1(row.caption), client_);
        label->setObjectName(QStringLiteral("lblLabels(%1)").arg(row.index));
        label->setGeometry(twipsRect(120, row.top, 1815, 255));
        label->setFont(captionFont);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lblLabels_.at(size_t(row.index)) = label;

        QWidget* input = nullptr;
        if (row.index == 4 || row.index == 5) {
            auto* combo = new QComboBox(client_);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr); // what the user types is what is stored
            combo->setMaxVisibleItems(16);
            combo->lineEdit()->installEventFilter(filter);
            if (row.index == 4) {
                combo->setObjectName(QStringLiteral("cboMedium"));
                combo->setEditText(QStringLiteral("Cassette"));
                cboMedium_ = combo;
            } else {
                combo->setObjectName(QStringLiteral("cboMusicType"));
                combo->setEditText(QStringLiteral("Soft Rock"));
                cboMusicType_ = combo;
            }
            input = combo;
        } else if (row.index == 9) {
            auto* notes = new LimitedTextEdit(client_);
            notes->setMaxLength(row.maxLength);
            notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            input = notes;
            txtFields_.at(9) = notes;
        } else {
            auto* edit = new QLineEdit(client_);
            if (row.maxLength > 0) {
                new CharacterLimit(row.maxLength, edit);
            }
            input = edit;
            txtFields_.at(size_t(row.index)) = edit;
        }
        if (row.index != 4 && row.index != 5) {
            input->setObjectName(QStringLiteral("txtFields(%1)").arg(row.index));
        }
        input->setGeometry(twipsRect(2160, row.top, row.width, row.height));
        input->setAccessibleName(accessibleCaption(row.caption));
        input->installEventFilter(filter);
        label->setBuddy(input);
    }
    for (int f = 0; f < 10; ++f) {
        QWidget* control = f == 4 ? cboMedium_ : f == 5 ? cboMusicType_ : txtFields_.at(size_t(f));
        Data1_->bind(control, f);
    }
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
            Data1_->close();
        } catch (const DbError& e) {
            if (e.number() != ErrCatalogueGone) {
                throw;
            }
            // Nothing can be stored any more: say so, and let the user leave.
            const QString reason = catalogueGoneReason(cataloguePath_);
            services_.messageBox((reason.isEmpty() ? e.description() : reason) +
                                     QStringLiteral(" The change to the current record cannot "
                                                    "be stored; Cratewise ends without it."),
                                 MsgExclamation, kMainCaption);
        }
        stored = true;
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
    emit endProgram(0);
}

// File > Exit stores a pending edit as the close box does, rather than dropping it.
void frmDataEnt::mnuExit_Click() {
    if (ending_ || !storeBeforeEnd()) {
        return;
    }
    ending_ = true;
    emit endProgram(0);
}

} // namespace cw
