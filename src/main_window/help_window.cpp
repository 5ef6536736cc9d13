/*
 * Runs the help window: a toolbar above the browser, a find bar below it, and a status bar that
 * repeats what the browser refuses to show. showContents turns a file name into document_, the
 * bare URL, and goToContents later adds the contents anchor to that same URL. The toolbar actions,
 * their keys and the find bar's buttons meet in the same slots, and both search directions end in
 * find, which works on the browser's own text cursor and reports through findStatus_. The
 * constructor makes the browser before the actions, which connect to it, and the find bar before
 * the layout takes it in.
 */
#include "main_window/help_window.h"

#include "main_window/help_browser.h"
#include "services/window_icon.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace cw {
namespace {

// The action is added to the window as well as returned, so its keys work throughout the window
// even when it gets no toolbar button, as with Find Next and Find Previous.
QAction* makeAction(QWidget* owner, const char* name, const QString& text,
                    const QList<QKeySequence>& keys, const QString& tip) {
    auto* action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QString tooltip = tip;
    // Just the first key is named: Back, with Alt+Left and the Back key, shows Alt+Left. The list
    // must not be empty when first() is called.
    if (!keys.isEmpty()) {
        tooltip += QStringLiteral(" (%1)").arg(keys.first().toString(QKeySequence::NativeText));
    }
    action->setToolTip(tooltip);
    owner->addAction(action);
    return action;
}

// Until the window manager has framed the window once, its frame is guessed as a common one:
// a title bar and thin borders.
constexpr QMargins kLikelyFrame(8, 36, 8, 8);
const QSize kDefaultSize(720, 600);

} // namespace

// For an available area of 1920 by 1080 at (0, 0) and margins of 8, 36, 8 and 8, the room is 1904
// by 1036 at (8, 36). A wanted 720 by 600 then lands at 8 + 592 = 600 across and 36 + 218 = 254
// down. On 640 by 480 the same window shrinks to the whole room, 624 by 436 at (8, 36).
QRect placeWithinScreen(QSize wanted, QMargins frame, QRect available) {
    const QRect room = available.marginsRemoved(frame);
    // The lower bound comes last so that it wins: margins larger than the area leave a room of
    // zero or negative size, and the result is still at least 1 by 1.
    const QSize size = wanted.boundedTo(room.size()).expandedTo(QSize(1, 1));
    const QPoint topLeft(room.left() + (room.width() - size.width()) / 2,
                         room.top() + (room.height() - size.height()) / 2);
    return QRect(topLeft, size);
}

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Cratewise Help"));
    setWindowIcon(cratewiseIcon());
    resize(kDefaultSize);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    browser_ = new HelpBrowser(central);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setAccessibleName(QStringLiteral("Help topic"));
    layout->addWidget(browser_, 1);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("helpStatusBar"));
    // The message is given no timeout, so it stays until another replaces it or the browser's
    // source changes.
    connect(browser_, &HelpBrowser::refused, statusBar(),
            [this](const QString& message) { statusBar()->showMessage(message); });
    connect(browser_, &QTextBrowser::sourceChanged, statusBar(), &QStatusBar::clearMessage);

    buildFindBar();
    layout->addWidget(findBar_);
    buildActions();
    browser_->setFocus();
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::buildActions() {
    toolBar_ = addToolBar(QStringLiteral("Navigation"));
    toolBar_->setObjectName(QStringLiteral("helpToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The main window's context menu offers this action to hide the toolbar; disabled, it cannot
    // take the navigation buttons away.
    toolBar_->toggleViewAction()->setEnabled(false);

    QAction* back = makeAction(this, "helpBack", QStringLiteral("&Back"),
                               {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)},
                               QStringLiteral("Back to the topic seen before"));
    QAction* forward =
        makeAction(this, "helpForward", QStringLiteral("&Forward"),
                   {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)},
                   QStringLiteral("Forward again"));
    QAction* contents =
        makeAction(this, "helpContents", QStringLiteral("&Contents"),
                   {QKeySequence(Qt::ALT | Qt::Key_Home)}, QStringLiteral("The list of topics"));
    QAction* find = makeAction(this, "helpFind", QStringLiteral("F&ind"), {QKeySequence::Find},
                               QStringLiteral("Find a word in this page"));
    QAction* next = makeAction(this, "helpFindNext", QStringLiteral("Find Next"),
                               {QKeySequence(Qt::Key_F3)}, QStringLiteral("Find the next match"));
    QAction* previous =
        makeAction(this, "helpFindPrevious", QStringLiteral("Find Previous"),
                   {QKeySequence(Qt::SHIFT | Qt::Key_F3)}, QStringLiteral("Find the match before"));

    // Nothing has been visited yet, so both start disabled; from here on the browser's history
    // signals alone switch them.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(contents, &QAction::triggered, this, &HelpWindow::goToContents);
    connect(find, &QAction::triggered, this, &HelpWindow::openFindBar);
    connect(next, &QAction::triggered, this, &HelpWindow::findNext);
    connect(previous, &QAction::triggered, this, &HelpWindow::findPrevious);

    // Find Next and Find Previous are left out, as the find bar has buttons for them. A button
    // exists only once its action is on the toolbar, so it is named after addAction: helpBack
    // gives helpBackButton.
    for (QAction* action : {back, forward, contents, find}) {
        toolBar_->addAction(action);
        toolBar_->widgetForAction(action)->setObjectName(action->objectName() +
                                                         QStringLiteral("Button"));
    }
}

void HelpWindow::buildFindBar() {
    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("findBar"));
    auto* row = new QHBoxLayout(findBar_);
    row->setContentsMargins(6, 4, 6, 4);

    // The label's mnemonic is N because the toolbar's texts already mark B, F, C and I.
    auto* label = new QLabel(QStringLiteral("Fi&nd:"), findBar_);
    findEdit_ = new QLineEdit(findBar_);
    findEdit_->setObjectName(QStringLiteral("findEdit"));
    findEdit_->setAccessibleName(QStringLiteral("Find in page"));
    findEdit_->setClearButtonEnabled(true);
    label->setBuddy(findEdit_);

    auto* next = new QToolButton(findBar_);
    next->setObjectName(QStringLiteral("findNextButton"));
    next->setText(QStringLiteral("Next"));
    next->setToolTip(QStringLiteral("Find the next match (F3 or Enter)"));
    auto* previous = new QToolButton(findBar_);
    previous->setObjectName(QStringLiteral("findPreviousButton"));
    previous->setText(QStringLiteral("Previous"));
    previous->setToolTip(QStringLiteral("Find the match before (Shift+F3)"));
    auto* close = new QToolButton(findBar_);
    close->setObjectName(QStringLiteral("findCloseButton"));
    close->setText(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close the find bar (Esc)"));

    findStatus_ = new QLabel(findBar_);
    findStatus_->setObjectName(QStringLiteral("findStatus"));

    row->addWidget(label);
    row->addWidget(findEdit_, 1);
    row->addWidget(next);
    row->addWidget(previous);
    row->addWidget(findStatus_);
    row->addWidget(close);

    // Esc closes the find bar while it shows, else the window: one shortcut, as two on the
    // same key would cancel each other out.
    auto* escape = new QAction(this);
    escape->setObjectName(QStringLiteral("helpEscape"));
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    addAction(escape);

    connect(findEdit_, &QLineEdit::returnPressed, this, &HelpWindow::findNext);
    // A result such as "Not found" belongs to the word searched for, so it goes as soon as the
    // user edits the word.
    connect(findEdit_, &QLineEdit::textEdited, findStatus_, &QLabel::clear);
    connect(next, &QToolButton::clicked, this, &HelpWindow::findNext);
    connect(previous, &QToolButton::clicked, this, &HelpWindow::findPrevious);
    connect(close, &QToolButton::clicked, this, &HelpWindow::closeFindBar);
    connect(escape, &QAction::triggered, this, [this] {
        if (findBar_->isVisible()) {
            closeFindBar();
        } else {
            // Written with this-> because the plain name would find the local tool button called
            // close.
            this->close();
        }
    });
    findBar_->hide();
}

void HelpWindow::showContents(const QString& file) {
    // The path is made absolute so that a relative and an absolute name of one file compare equal
    // below, and a second call does not load it again.
    const QUrl document = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (document != document_) {
        document_ = document;
        QUrl contents = document_;
        contents.setFragment(kContentsAnchor);
        // The browser reads only the help document and its folder, so it must be told of the new
        // document before setSource asks it to load that file.
        browser_->setHelpDocument(file);
        browser_->clearHistory();
        browser_->setSource(contents, QTextDocument::HtmlResource);
    } else {
        goToContents();
    }
    // Only the minimized bit is cleared, so a window that was maximized before comes back
    // maximized.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    // Placed once only: later calls leave the window where the user has moved it and at the size
    // they gave it.
    if (!placed_) {
        placeOnScreen();
    }
    show();
    raise();
    activateWindow();
}

// The flag is set even when no screen is found, so placing is not tried again. With no active
// window, or when this window is the active one, its own screen is used.
void HelpWindow::placeOnScreen() {
    placed_ = true;
    const QWidget* active = QApplication::activeWindow();
    QScreen* screen = active && active != this ? active->screen() : this->screen();
    if (!screen) {
        return;
    }
    setGeometry(placeWithinScreen(kDefaultSize, kLikelyFrame, screen->availableGeometry()));
}

void HelpWindow::goToContents() {
    if (document_.isEmpty()) {
        return;
    }
    QUrl contents = document_;
    contents.setFragment(kContentsAnchor);
    // The source can still name the contents after the reader has scrolled away, so the view is
    // moved back to the anchor without setting the source again.
    if (browser_->source() == contents) {
        browser_->scrollToAnchor(kContentsAnchor);
    } else {
        browser_->setSource(contents, QTextDocument::HtmlResource);
    }
}

// The old word is selected so that typing replaces it. The find method also comes here when it has
// no word, so F3 pressed before any search opens the bar.
void HelpWindow::openFindBar() {
    findBar_->show();
    findEdit_->setFocus(Qt::ShortcutFocusReason);
    findEdit_->selectAll();
}

// The word stays in the box, so F3 goes on searching for it with the bar closed. The focus goes
// back to the page, where the keys scroll.
void HelpWindow::closeFindBar() {
    findBar_->hide();
    findStatus_->clear();
    browser_->setFocus(Qt::OtherFocusReason);
}

void HelpWindow::findNext() {
    find(false);
}

void HelpWindow::findPrevious() {
    find(true);
}

// A match becomes the browser's selection, and the next call continues from there. With a single
// match already selected, a forward search finds nothing further, starts again at the top, selects
// the same match and says "Continued from the top". Case is ignored, as no flag asks for it.
void HelpWindow::find(bool backward) {
    const QString term = findEdit_->text();
    if (term.isEmpty()) {
        openFindBar();
        return;
    }
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // Search from the topic being read: when the cursor is off screen (after following a
    // link, say), start at the top of the view, or at its foot when searching backwards.
    const QRect view = browser_->viewport()->rect();
    if (!view.intersects(browser_->cursorRect())) {
        browser_->setTextCursor(
            browser_->cursorForPosition(backward ? view.bottomRight() : view.topLeft()));
    }
    if (browser_->find(term, flags)) {
        findStatus_->clear();
        return;
    }
    // Wrap round once from the other end of the page.
    const QTextCursor before = browser_->textCursor();
    // The search starts from the browser's cursor, so that cursor has to be moved to the far end
    // first; its old place is kept in before.
    QTextCursor from(browser_->document());
    from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    browser_->setTextCursor(from);
    if (browser_->find(term, flags)) {
        findStatus_->setText(backward ? QStringLiteral("Continued from the bottom")
                                      : QStringLiteral("Continued from the top"));
        return;
    }
    // The failed second search left the cursor at an end of the page, so the reader's place and
    // selection are put back.
    browser_->setTextCursor(before);
    findStatus_->setText(QStringLiteral("Not found"));
}

} // namespace cw
