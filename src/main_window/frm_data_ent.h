#pragma once

#include <QMainWindow>
#include <QPointer>

#include "browse/browse_window.h"
#include "find/frm_find.h"
#include "main_window/record_binding.h"
#include "statistics/statistics_window.h"
#include <array>
#include <cstdio>
#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;

namespace cw {

class WindowServices;
class LimitedTextEdit;
class ReportControl;
class CommonDialog;
struct ImportSummary;
struct ImportChoice;

inline const QString kMainCaption = QStringLiteral("Cratewise 1.0");

// The data-entry window: one album at a time in ten labelled fields (one hidden), the menu
// bar, the toolbar band, the binding strip and the status bar, placed as the layout gives
// them in twips.
class frmDataEnt : public QMainWindow {
    Q_OBJECT
public:
    frmDataEnt(WindowServices& services, QString cataloguePath, QWidget* parent = nullptr);
    ~frmDataEnt() override;

    // The steps that stand in front of the load handler's own (memory check, splash);
    // false ends the program.
    using LoadPrelude = std::function<bool()>;

    // The load handler: the prelude, then show the window, make sure the catalogue exists
    // (LoadFile or CreateFile) and fill the pick lists. False when the program must end; the
    // reason has been shown.
    bool Form_Load(const LoadPrelude& prelude = {});
    void CreateFile();
    void LoadFile();

    const QString& cataloguePath() const { return cataloguePath_; }
    WindowServices& services() const { return services_; }

    // txtFields(n) exists for n in 0..3 and 6..9; null otherwise.
    QWidget* txtFields(int n) const { return txtFields_.at(size_t(n)); }
    QLabel* lblLabels(int n) const { return lblLabels_.at(size_t(n)); }
    // The control arrays are numbered by field.
    QWidget* txtFields(Field f) const { return txtFields(fieldIndex(f)); }
    QLabel* lblLabels(Field f) const { return lblLabels(fieldIndex(f)); }
    QLineEdit* lineField(int n) const;
    LimitedTextEdit* notesField() const;
    QComboBox* cboMedium() const { return cboMedium_; }
    QComboBox* cboMusicType() const { return cboMusicType_; }
    QToolBar* Toolbar1() const { return Toolbar1_; }
    QStatusBar* StatusBar1() const { return StatusBar1_; }
    QWidget* clientArea() const { return client_; }
    // The record-binding control, a strip across the window's foot.
    RecordBinding* Data1() const { return Data1_; }
    QWidget* bindingBand() const;

    QAction* action(const char* objectName) const;

    // The invisible controls: the two report controls and the help's common dialog.
    ReportControl* Report1() const { return Report1_; }
    ReportControl* rptReport2() const { return rptReport2_; }
    CommonDialog* CommonDialog1() const { return CommonDialog1_; }
    // The statistics window while it is open, else null.
    StatisticsWindow* statisticsWindow() const { return statistics_; }
    // The Find dialog while it is loaded, else null.
    frmFind* findDialog() const { return find_; }
    // The album list while it is open, else null.
    BrowseWindow* browseWindow() const { return browse_; }
    // Opens the album list holding one field to a value (see BrowseWindow::showFiltered).
    void showAlbumsFiltered(Field field, const QVariant& low, const QVariant& high = {});

    // File > Import and Export ask for their file here; by default the system's file dialog.
    // An empty name means the user cancelled.
    void setTransferFileChooser(std::function<QString(bool forExport)> chooser) {
        chooseTransferFile_ = std::move(chooser);
    }
    // The import's summary is confirmed here; by default the summary dialog.
    void setImportConfirmation(std::function<ImportChoice(const ImportSummary&)> confirm) {
        confirmImport_ = std::move(confirm);
    }

    // Help > About shows the About box, which belongs to the application shell.
    void setAboutCommand(std::function<void()> command) { aboutCommand_ = std::move(command); }

public slots:
    void mnuPrint_Click();
    void mnuImport_Click();
    void mnuExport_Click();
    void mnuExit_Click();
    // The session ends (a signal, the session manager's quit): nobody is there to answer a
    // box, so a pending edit the catalogue accepts is stored, one it refuses is left and said
    // on err, and the program ends (status 0, or 1 when an edit was left unstored).
    void endForSession(std::FILE* err);
    void mnuCopy_Click();
    void mnuCut_Click();
    void mnuPaste_Click();
    void mnuFindRecord_Click();
    void mnuBrowseAlbums_Click();
    void mnuFirstRecord_Click();
    void mnuLastRecord_Click();
    void mnuNextRecord_Click();
    void mnuPrevRecord_Click();
    void mnuDeleteRecord_Click();
    void mnuNewRecord_Click();
    void mnuReportByArtist_Click();
    void mnuReportByTitle_Click();
    void mnuStatistics_Click();
    // A bar or a row of the statistics chosen: its first album becomes current here, the
    // pending edit written back first, as Find lands.
    void showChosenAlbums(const cw::AlbumSelection& which, std::int64_t firstKey);
    void mnuContents_Click();
    void mnuAbout_Click();

    // The toolbar's dispatch: runs the command of the first key in the table equal to key.
    // Virtual so that a test can see which keys the toolbar's clicks deliver.
    virtual void Toolbar1_ButtonClick(const QString& key);
    // Print the current record, toolbar form (its own failure message).
    void printFromToolbar();
    // The toolbar's Create: add a record and store it at once.
    void createRecordAtOnce();

    // The binding's notifications, and its question about an edit whose record another
    // program has deleted.
    void Data1_Error(int number, const QString& description);
    void Data1_Reposition();
    void Data1_Validate(int action);
    RecordBinding::GoneChoice Data1_RecordGone();

signals:
    // The program is to end with this status: File > Exit, or the close box.
    void endProgram(int status);
    // The load handler has returned; the binding opens the catalogue now.
    void loadHandlerReturned();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFields();
    void buildMenus();
    void buildBands();
    // Each of these lives beside the commands of its control.
    void buildToolbar();
    void buildStatusBar();
    void buildReportControls();
    void buildCommonDialog();
    void fillPickLists();
    void buildBinding();
    // Writes a pending edit back before the program ends; false when it was refused (the
    // reason has been shown) or the user kept it on screen, and the window stays.
    bool storeBeforeEnd();
    // Closes the catalogue at the end; the exit status (1 when closing left changes only in
    // the log, which has been said).
    int closeCatalogue();
    // One of the four moves: the flag test decides between the move and the message.
    void runMove(bool refuse, const QString& message, void (RecordBinding::*move)());
    // forSpreadsheet: for an export, the dialog's "for a spreadsheet" choice.
    QString chooseTransferFile(bool forExport, bool* forSpreadsheet = nullptr);
    ImportChoice confirmImport(const ImportSummary& summary);
    // Runs a handler so that no exception reaches Qt's event loop.
    void guarded(const std::function<void()>& handler);

    WindowServices& services_;
    QString cataloguePath_;

    QWidget* client_ = nullptr;
    QToolBar* Toolbar1_ = nullptr;
    QStatusBar* StatusBar1_ = nullptr;
    RecordBinding* Data1_ = nullptr;
    QFrame* Line1_ = nullptr;
    QFrame* Line2_ = nullptr;
    std::array<QWidget*, 10> txtFields_{};
    std::array<QLabel*, 10> lblLabels_{};
    QComboBox* cboMedium_ = nullptr;
    QComboBox* cboMusicType_ = nullptr;
    ReportControl* Report1_ = nullptr;
    ReportControl* rptReport2_ = nullptr;
    CommonDialog* CommonDialog1_ = nullptr;
    std::function<void()> aboutCommand_;
    std::function<QString(bool)> chooseTransferFile_;
    std::function<ImportChoice(const ImportSummary&)> confirmImport_;
    QPointer<frmFind> find_;
    QPointer<BrowseWindow> browse_;
    // Opens the album list (once) and returns it.
    BrowseWindow& openBrowseWindow();
    // The album the list chose becomes the current record, as a Find lands.
    void showChosenAlbum(std::int64_t key);
    // The list's Export These Albums: the keys it shows, in its order, written as File >
    // Export writes the whole catalogue.
    void exportAlbumKeys(const std::function<bool(std::int64_t&)>& nextKey, std::int64_t count);
    QPointer<StatisticsWindow> statistics_;
    bool ending_ = false;
};

} // namespace cw
