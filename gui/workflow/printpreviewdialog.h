#ifndef NORVELA_PRINTPREVIEWDIALOG_H
#define NORVELA_PRINTPREVIEWDIALOG_H

#include <QDialog>
#include <QPageLayout>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class DrawingProgress;
template<typename Device>
class PageListeningDevice;
class PrintModel;
class PrintScriptEngine;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPrintDialog;
class QPrintPreviewWidget;
class QPrinter;
class QSpinBox;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class Registry;
class ScriptLoader;
class SettingsFileWrite;

// The preview of every printed report: the pages a print script draws from
// a print model, paged through, zoomed and turned, then printed on a named
// printer (with extra copies on a second one), printed through the print
// dialog or saved as a PDF or CSV file.
//
// The caller loads the report's script into scriptEngine(), hands the
// filled model to updatePrintPreview() and runs the window when that
// succeeded. The window keeps the last model that ran (not owned) and
// draws it on demand; a script that fails while drawing is reported in the
// script error window, opened from the event loop once drawing is over.
class PrintPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    PrintPreviewDialog(Registry *registry, QWidget *parent = nullptr);
    ~PrintPreviewDialog() override;

    // Name prefixes of the printers, resolved at print time.
    void setPrinterName(const QString &name);
    QString printerName() const;
    void setCopiesPrinterName(const QString &name);
    QString copiesPrinterName() const;
    // Extra copies printed after the report; 0 or less prints none.
    void setNumberOfCopies(int copies);
    int numberOfCopies() const;

    PrintScriptEngine *scriptEngine() const;

    // Runs the model and shows its pages. False (the user told why) when
    // the model failed; what was shown before stays.
    bool updatePrintPreview(PrintModel *model);

protected:
    // Entries a subclass appends to the page's context menu.
    virtual void addExtraContextMenuItems(QMenu *menu);

    void redrawPrintPreview();
    void setOrientation(QPageLayout::Orientation orientation);
    QPageLayout::Orientation orientation() const;
    PrintModel *model() const;
    Registry *registry() const;

    QVBoxLayout *mainLayout() const;
    QToolBar *mainToolBar() const;
    // The separator that follows the save command.
    QAction *saveSeparator() const;

    Q_INVOKABLE void showScriptError(const QString &message);
    // What the window remembers when it closes, given to the one write of
    // the settings file that the close makes; a subclass adds its own.
    virtual void saveSettings(SettingsFileWrite *write);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

protected slots:
    virtual void saveReport();
    void setOrientationToPortrait();
    void setOrientationToLandscape();

private slots:
    void printReport();
    void openPrintDialog();
    void printDialogAccepted();
    void previousClicked();
    void nextClicked();
    void firstPageClicked();
    void lastPageClicked();
    void pageNumberChanged(int page);
    void zoomFactorChanged(int index);
    void zoomIn();
    void zoomOut();
    void previewChanged();
    void contextMenuRequested(const QPoint &position);
    void paintRequested(QPrinter *printer);

private:
    void setupUi();
    // Points the window's printer at the printer a stored name stands for;
    // false (the user told) when no printer is installed, or when the name
    // stands for the default printer and the system has none.
    bool setPrinter(const QString &name);
    void configurePrinter(QPrinter *printer) const;
    // Draws the report on the window's printer; a failure is reported.
    void printOnPrinter();
    void savePdf(const QString &fileName);
    void goToPage(int page);
    void updateNavigation();
    void showError(const QString &message);
    // The engine's error of a failed drawing run, never empty.
    QString scriptError() const;
    // Draws the report on a device that tells of its pages, serving the
    // event loop meanwhile (see DrawingProgress). False when the script
    // failed; stopped tells whether the user stopped the run.
    template<typename Device>
    bool drawServingEvents(PageListeningDevice<Device> *device, bool *stopped);

    Registry *m_registry;
    PrintScriptEngine *m_engine;
    std::unique_ptr<ScriptLoader> m_scriptLoader;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QVBoxLayout *m_mainLayout = nullptr;
    QToolBar *m_mainToolBar = nullptr;
    QSpinBox *m_pageSpinBox;
    QLabel *m_pageCountLabel;
    QComboBox *m_zoomComboBox;
    // The preview's own printer: it records the pages the preview shows.
    std::unique_ptr<PageListeningDevice<QPrinter>> m_previewPrinter;
    QPrintPreviewWidget *m_preview = nullptr;
    // While a model or a drawing run serves the event loop, no other run
    // may start.
    bool m_drawing = false;
    // The progress of a model run that the preview's drawing goes on with.
    DrawingProgress *m_progress = nullptr;
    QWidget *m_viewport = nullptr;
    QAction *m_closeAction = nullptr;
    QToolButton *m_printButton = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_printSettingsAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveSeparator = nullptr;
    QAction *m_previousAction = nullptr;
    QAction *m_nextAction = nullptr;
    QAction *m_portraitAction = nullptr;
    QAction *m_landscapeAction = nullptr;
    QAction *m_contextPreviousAction = nullptr;
    QAction *m_contextNextAction = nullptr;
    QAction *m_firstPageAction = nullptr;
    QAction *m_lastPageAction = nullptr;
    QAction *m_contextPrintAction = nullptr;
    QString m_title;
    PrintModel *m_model = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    // Printers that a failed job left stuck (see printOnPrinter), kept
    // until the window goes because a print dialog may still point at one.
    std::vector<std::unique_ptr<QPrinter>> m_stuckPrinters;
    QString m_printerName;
    QString m_copiesPrinterName;
    int m_numberOfCopies = 0;
    QPointer<QPrintDialog> m_printDialog;
};

#endif
