#pragma once

#include "main_window/help_browser.h"

#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QUrl>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class QWidget;

namespace cw {

// Where a window of the size wanted goes so that it and its frame (the window manager's
// decorations around it) lie wholly inside available: centred there, and smaller where the
// room is less than wanted. The client rectangle.
QRect placeWithinScreen(QSize wanted, QMargins frame, QRect available);

// The window that shows the help document: topics linked to one another, Back and Forward
// through the topics seen, a Contents button, and Find in the page. What the document asks
// for and the browser refuses (see HelpBrowser) is said in the status bar.
class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    // The anchor of the document's contents topic.
    static inline const QString kContentsAnchor = QStringLiteral("contents");

    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Shows the file at its contents topic and brings the window to the front.
    void showContents(const QString& file);

    HelpBrowser* browser() const { return browser_; }
    QWidget* findBar() const { return findBar_; }
    QLineEdit* findEdit() const { return findEdit_; }

public slots:
    void goToContents();
    // Shows the find bar with the focus in its box.
    void openFindBar();
    void closeFindBar();
    void findNext();
    void findPrevious();

private:
    void buildActions();
    void buildFindBar();
    void find(bool backward);
    // Before the first show: the window's default size, centred on the screen of the window
    // the user works in and wholly on it.
    void placeOnScreen();

    QUrl document_; // the help file, without a topic
    HelpBrowser* browser_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* findStatus_ = nullptr;
    bool placed_ = false;
};

} // namespace cw
