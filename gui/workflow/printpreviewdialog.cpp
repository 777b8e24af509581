/*
 * Shows a print model's report in a zoomable page preview and sends it to a printer, a PDF file or
 * a CSV file. updatePrintPreview runs a model under a progress display; on success it keeps the
 * model, hands it to the script engine and redraws. The preview widget then asks paintRequested to
 * draw on its own printer, and the same engine draws printer jobs and PDF files. While a model
 * runs or a script draws, m_drawing makes update, redraw, paint and PDF save return early.
 * Navigation, zoom and orientation controls follow the preview, and the window's geometry and zoom
 * index are stored on close.
 */
#include "printpreviewdialog.h"

#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/printercatalogue.h"
#include "gui/widgets/scripterrordialog.h"
#include "gui/workflow/drawingprogress.h"
#include "gui/workflow/pagelisteningdevice.h"
#include "gui/workflow/ui_printpreviewdialog.h"
#include "print/pdfwritersetup.h"
#include "print/printmodel.h"
#include "print/printscriptengine.h"
#include "util/scriptloader.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// This group holds the geometry and zoom shared by every preview window; list previews keep their
// other choices in groups of their own.
const char settingsGroup[] = "printPreviewWindow";
// Zoom box entries from index 2 on.
const double zoomFactors[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};
// These are the labels for the same entries, so each percent must stay at the index of its factor
// in zoomFactors.
const int zoomPercents[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 125, 150, 175, 200, 250, 300, 400};
// The two arrays hold 17 fixed factors.
const int fixedZoomCount = int(sizeof(zoomFactors) / sizeof(zoomFactors[0]));
// Two fit entries plus 17 fixed ones make 19 box entries, so the last index is 18. Index 11, for
// example, maps to zoomFactors[9], which is 1.0.
const int lastZoomIndex = fixedZoomCount + 1;

// This makes a tool bar label with padding on its left and right only.
QLabel *marginLabel(const QString &text, int left, int right, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setContentsMargins(left, 0, right, 0);
    return label;
}

} // namespace

// The preview draws on m_previewPrinter at QPrinter's default resolution. Real jobs and the print
// dialog use m_printer at high resolution.
PrintPreviewDialog::PrintPreviewDialog(Registry *registry, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_registry(registry),
      m_engine(new PrintScriptEngine(this)),
      m_scriptLoader(std::make_unique<ScriptLoader>(registry)),
      m_pageSpinBox(new QSpinBox(this)),
      m_pageCountLabel(new QLabel(this)),
      m_zoomComboBox(new QComboBox(this)),
      m_previewPrinter(std::make_unique<PageListeningDevice<QPrinter>>()),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The generated form is applied first; setupUi then builds the layout, tool bars and preview
    // by hand.
    Ui::PrintPreviewDialog form;
    form.setupUi(this);
    setupUi();
    // The engine borrows the loader the dialog owns; the destructor takes it back before the
    // loader is destroyed.
    m_engine->setScriptLoader(m_scriptLoader.get());
    m_preview->setFocus();
}

PrintPreviewDialog::~PrintPreviewDialog()
{
    // The engine may still point at the loader while it goes with the window.
    m_engine->setScriptLoader(nullptr);
    // The preview goes before the printer that holds its pages.
    delete m_preview;
}

void PrintPreviewDialog::setupUi()
{
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(2, 0, 2, 2);
    m_mainLayout->setSpacing(0);

    m_mainToolBar = new QToolBar(this);
    m_mainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_mainToolBar->setIconSize(QSize(22, 22));
    m_mainLayout->addWidget(m_mainToolBar);

    m_closeAction = m_mainToolBar->addAction(QIcon(QStringLiteral(":/images/window-close.svg")), tr("&Sulje"));
    m_closeAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_W));
    m_closeAction->setToolTip(tr("Sulje ikkuna (Ctrl+W)"));
    connect(m_closeAction, &QAction::triggered, this, &QWidget::close);

    // Printing is the default action of a split button, and the button's menu holds the print
    // settings entry.
    m_printAction = new QAction(QIcon(QStringLiteral(":/images/document-print.svg")), tr("&Tulosta"), this);
    m_printAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_P));
    connect(m_printAction, &QAction::triggered, this, &PrintPreviewDialog::printReport);
    m_printSettingsAction = new QAction(tr("Tulostus&asetukset"), this);
    m_printSettingsAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_T));
    connect(m_printSettingsAction, &QAction::triggered, this, &PrintPreviewDialog::openPrintDialog);
    auto *printMenu = new QMenu(this);
    printMenu->addAction(m_printSettingsAction);
    m_printButton = new QToolButton(m_mainToolBar);
    m_printButton->setObjectName(QStringLiteral("printToolButton"));
    m_printButton->setDefaultAction(m_printAction);
    m_printButton->setMenu(printMenu);
    m_printButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_printButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_printButton->setIconSize(QSize(22, 22));
    m_mainToolBar->addWidget(m_printButton);
    // The shortcut of the menu's entry works while the menu is closed.
    addAction(m_printSettingsAction);

    m_saveAction = m_mainToolBar->addAction(QIcon(QStringLiteral(":/images/document-export.svg")), tr("Ta&llenna"));
    m_saveAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_S));
    m_saveAction->setToolTip(tr("Tallenna tuloste tiedostoon (Ctrl+S)"));
    connect(m_saveAction, &QAction::triggered, this, &PrintPreviewDialog::saveReport);
    m_saveSeparator = m_mainToolBar->addSeparator();

    m_previousAction = m_mainToolBar->addAction(QIcon(QStringLiteral(":/images/go-previous.svg")), QString());
    m_previousAction->setToolTip(tr("Edellinen sivu (Page Up)"));
    connect(m_previousAction, &QAction::triggered, this, &PrintPreviewDialog::previousClicked);
    m_nextAction = m_mainToolBar->addAction(QIcon(QStringLiteral(":/images/go-next.svg")), QString());
    m_nextAction->setToolTip(tr("Seuraava sivu (Page Down)"));
    connect(m_nextAction, &QAction::triggered, this, &PrintPreviewDialog::nextClicked);
    m_mainToolBar->addSeparator();

    m_mainToolBar->addWidget(marginLabel(tr("Sivu"), 16, 6, m_mainToolBar));
    m_pageSpinBox->setObjectName(QStringLiteral("pageSpinBox"));
    // The maximum is set from the page count on each redraw.
    m_pageSpinBox->setMinimum(1);
    m_mainToolBar->addWidget(m_pageSpinBox);
    m_pageCountLabel->setObjectName(QStringLiteral("pageCountLabel"));
    m_pageCountLabel->setContentsMargins(6, 0, 6, 0);
    m_pageCountLabel->setText(tr("/ %1").arg(0));
    m_mainToolBar->addWidget(m_pageCountLabel);
    m_mainToolBar->addWidget(marginLabel(tr("Zoom"), 16, 6, m_mainToolBar));
    m_zoomComboBox->setObjectName(QStringLiteral("zoomComboBox"));
    // Indexes 0 and 1 are the fit modes and the percents follow from index 2, matching
    // zoomFactorChanged.
    m_zoomComboBox->addItem(tr("Sovita ikkunaan"));
    m_zoomComboBox->addItem(tr("Sovita leveys"));
    for (int percent : zoomPercents)
        m_zoomComboBox->addItem(tr("%1 %").arg(percent));
    m_mainToolBar->addWidget(m_zoomComboBox);
    m_mainToolBar->addSeparator();

    m_portraitAction = m_mainToolBar->addAction(QIcon(QStringLiteral(":/images/portrait-22x22.png")), QString());
    m_portraitAction->setCheckable(true);
    m_portraitAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_K));
    m_portraitAction->setToolTip(tr("Pysty (Ctrl+K)"));
    connect(m_portraitAction, &QAction::triggered, this, &PrintPreviewDialog::setOrientationToPortrait);
    m_landscapeAction = m_mainToolBar->addAction(QIcon(QStringLiteral(":/images/landscape-22x22.png")), QString());
    m_landscapeAction->setCheckable(true);
    m_landscapeAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_L));
    m_landscapeAction->setToolTip(tr("Vaaka (Ctrl+L)"));
    connect(m_landscapeAction, &QAction::triggered, this, &PrintPreviewDialog::setOrientationToLandscape);
    // Portrait starts checked. redrawPrintPreview and setOrientation keep the pair in step with
    // m_orientation afterwards.
    m_portraitAction->setChecked(true);

    // Shortcuts of the window itself, in no tool bar.
    auto *f9 = new QAction(tr("Tulosta"), this);
    f9->setShortcut(QKeySequence(Qt::Key_F9));
    connect(f9, &QAction::triggered, this, &PrintPreviewDialog::printReport);
    auto *zoomInAction = new QAction(tr("Lähennä"), this);
    zoomInAction->setShortcut(QKeySequence(Qt::Key_Plus));
    connect(zoomInAction, &QAction::triggered, this, &PrintPreviewDialog::zoomIn);
    auto *zoomOutAction = new QAction(tr("Loitonna"), this);
    zoomOutAction->setShortcut(QKeySequence(Qt::Key_Minus));
    connect(zoomOutAction, &QAction::triggered, this, &PrintPreviewDialog::zoomOut);
    // These actions are added to the window so their shortcuts work even though no menu or tool
    // bar shows them.
    addActions({f9, zoomInAction, zoomOutAction});

    // The context menu gets its own previous and next actions with text labels; updateNavigation
    // enables them together with the tool bar's.
    m_contextPreviousAction = new QAction(QIcon(QStringLiteral(":/images/go-previous.svg")), tr("&Edellinen sivu"), this);
    connect(m_contextPreviousAction, &QAction::triggered, this, &PrintPreviewDialog::previousClicked);
    m_contextNextAction = new QAction(QIcon(QStringLiteral(":/images/go-next.svg")), tr("&Seuraava sivu"), this);
    connect(m_contextNextAction, &QAction::triggered, this, &PrintPreviewDialog::nextClicked);
    m_firstPageAction = new QAction(tr("E&nsimmäinen sivu"), this);
    connect(m_firstPageAction, &QAction::triggered, this, &PrintPreviewDialog::firstPageClicked);
    m_lastPageAction = new QAction(tr("&Viimeinen sivu"), this);
    connect(m_lastPageAction, &QAction::triggered, this, &PrintPreviewDialog::lastPageClicked);
    m_contextPrintAction = new QAction(QIcon(QStringLiteral(":/images/document-print.svg")), tr("&Tulosta"), this);
    connect(m_contextPrintAction, &QAction::triggered, this, &PrintPreviewDialog::printReport);

    // The preview draws on m_previewPrinter, and paintRequested accepts no other printer.
    m_preview = new QPrintPreviewWidget(m_previewPrinter.get(), this);
    m_preview->setObjectName(QStringLiteral("printPreviewWidget"));
    connect(m_pageSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &PrintPreviewDialog::pageNumberChanged);
    connect(m_zoomComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PrintPreviewDialog::zoomFactorChanged);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PrintPreviewDialog::previewChanged);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PrintPreviewDialog::paintRequested);
    // Right clicks and wheel events arrive at the inner graphics view's viewport, so the filter is
    // installed there. Without that view, neither the context menu nor wheel zoom is handled.
    if (auto *view = m_preview->findChild<QGraphicsView *>()) {
        m_viewport = view->viewport();
        m_viewport->installEventFilter(this);
    }
    m_mainLayout->addWidget(m_preview);

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(settingsGroup));
    if (settings->contains(QStringLiteral("geometry")))
        restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
    // The stored index is clamped to the box's range of 0 to 18; a missing value means fit in
    // window.
    const int zoom = qBound(0, settings->value(QStringLiteral("zoom"), 0).toInt(), lastZoomIndex);
    settings->endGroup();
    // The box already stands at 0, so setCurrentIndex(0) would emit nothing and the zoom would
    // never be applied; for that case the slot is called directly.
    if (zoom == m_zoomComboBox->currentIndex())
        zoomFactorChanged(zoom);
    else
        m_zoomComboBox->setCurrentIndex(zoom);
    updateNavigation();
}

void PrintPreviewDialog::setPrinterName(const QString &name)
{
    m_printerName = name;
}

QString PrintPreviewDialog::printerName() const
{
    return m_printerName;
}

void PrintPreviewDialog::setCopiesPrinterName(const QString &name)
{
    m_copiesPrinterName = name;
}

QString PrintPreviewDialog::copiesPrinterName() const
{
    return m_copiesPrinterName;
}

void PrintPreviewDialog::setNumberOfCopies(int copies)
{
    m_numberOfCopies = copies;
}

int PrintPreviewDialog::numberOfCopies() const
{
    return m_numberOfCopies;
}

PrintScriptEngine *PrintPreviewDialog::scriptEngine() const
{
    return m_engine;
}

PrintModel *PrintPreviewDialog::model() const
{
    return m_model;
}

Registry *PrintPreviewDialog::registry() const
{
    return m_registry;
}

QVBoxLayout *PrintPreviewDialog::mainLayout() const
{
    return m_mainLayout;
}

QToolBar *PrintPreviewDialog::mainToolBar() const
{
    return m_mainToolBar;
}

QAction *PrintPreviewDialog::saveSeparator() const
{
    return m_saveSeparator;
}

QPageLayout::Orientation PrintPreviewDialog::orientation() const
{
    return m_orientation;
}

bool PrintPreviewDialog::updatePrintPreview(PrintModel *model)
{
    // While a run or drawing is under way this returns false without any message.
    if (m_drawing)
        return false;
    bool ran;
    {
        // One progress for the model's run and the preview's drawing.
        DrawingProgress progress(m_engine, this);
        // m_drawing is set while the model runs so that any redraw or paint requested meanwhile
        // returns early. It is cleared before redrawPrintPreview, which would otherwise return at
        // once.
        m_drawing = true;
        ran = progress.runModel(model);
        m_drawing = false;
        if (ran) {
            // Only a successful run replaces the title, the model and the engine's model; a failed
            // run leaves the earlier preview as it was.
            m_title = model->title();
            m_printer->setDocName(m_title);
            m_model = model;
            m_engine->setModel(model);
            // This lends the progress to drawServingEvents during the redraw, so the run and the
            // drawing share one display. It is reset before the progress goes out of scope.
            m_progress = &progress;
            redrawPrintPreview();
            m_progress = nullptr;
            updateNavigation();
        }
    }
    // The error box appears only after the progress block has closed.
    if (!ran)
        DatabaseErrorBox::critical(this, windowTitle(), tr("Tulosteen muodostaminen epäonnistui. %1"),
                                   model->lastError());
    return ran;
}

void PrintPreviewDialog::redrawPrintPreview()
{
    if (!m_model || m_drawing)
        return;
    // Bit 1 allows portrait and bit 2 allows landscape. If the script allows no landscape, a
    // landscape choice falls back to portrait: with supported equal to 1, portrait is forced and
    // the landscape action is disabled.
    const int supported = m_engine->supportedOrientations();
    if (m_orientation == QPageLayout::Landscape && !(supported & 2))
        m_orientation = QPageLayout::Portrait;
    m_portraitAction->setEnabled(supported & 1);
    m_portraitAction->setChecked(m_orientation == QPageLayout::Portrait);
    m_landscapeAction->setEnabled(supported & 2);
    m_landscapeAction->setChecked(m_orientation == QPageLayout::Landscape);

    // The preview lays out its pages again, and it gets them through paintRequested.
    m_preview->updatePreview();
    const int count = m_preview->pageCount();
    m_pageSpinBox->setMaximum(qMax(1, count));
    // Every redraw goes back to page 1, including redraws after a column, sort or orientation
    // change.
    m_pageSpinBox->setValue(1);
    m_pageCountLabel->setText(tr("/ %1").arg(count));
    updateNavigation();
}

void PrintPreviewDialog::paintRequested(QPrinter *printer)
{
    // Requests from other printers are ignored, as is any request before a model has run or while
    // drawing is under way.
    if (!m_model || m_drawing || printer != m_previewPrinter.get())
        return;
    configurePrinter(printer);
    // The preview's page items point at the pictures of its last run, which
    // the printer lets go as this run begins: the preview must not paint
    // until it has taken the new ones.
    m_preview->setUpdatesEnabled(false);
    bool stopped = false;
    // Returns whether the script drew the whole report; stopped tells whether the progress ended
    // the run at the user's request. An error is shown through a queued call, so it appears after
    // this paint handler has returned.
    const bool ok = drawServingEvents(m_previewPrinter.get(), &stopped);
    m_preview->setUpdatesEnabled(true);
    // A stopped run shows the pages drawn so far, as a failed one does,
    // without an error: the user asked for it.
    if (!ok && !stopped)
        QMetaObject::invokeMethod(this, "showScriptError", Qt::QueuedConnection,
                                  Q_ARG(QString, scriptError()));
}

// Draws the engine's report on a page-listening printer or PDF writer. It reuses the progress that
// updatePrintPreview lent through m_progress; otherwise, as for a PDF save or a redraw after a
// column or orientation change, it makes one for this run alone.
template<typename Device>
bool PrintPreviewDialog::drawServingEvents(PageListeningDevice<Device> *device, bool *stopped)
{
    std::unique_ptr<DrawingProgress> own;
    DrawingProgress *progress = m_progress;
    if (!progress) {
        own = std::make_unique<DrawingProgress>(m_engine, this);
        progress = own.get();
    }
    // m_drawing stays set for the whole drawing, so re-entered update, redraw, paint and PDF calls
    // return early.
    m_drawing = true;
    progress->beginDrawing();
    // The progress counts each page the device begins. The listener is cleared before `own` can
    // destroy the progress it captures.
    device->setPageListener([progress] { progress->pageStarted(); });
    const bool ok = m_engine->print(device);
    device->setPageListener(nullptr);
    progress->endDrawing();
    m_drawing = false;
    *stopped = progress->wasStopped();
    return ok;
}

void PrintPreviewDialog::configurePrinter(QPrinter *printer) const
{
    // With full page set, the engine's coordinates start at the paper's corner rather than inside
    // the printer's margins.
    printer->setPageOrientation(m_orientation);
    printer->setFullPage(true);
}

QString PrintPreviewDialog::scriptError() const
{
    const QString error = m_engine->lastError();
    // When the engine gives no message, a general one is used instead.
    return error.isEmpty() ? tr("Tulosteen muodostaminen epäonnistui.") : error;
}

void PrintPreviewDialog::showScriptError(const QString &message)
{
    ScriptErrorDialog dialog(this);
    dialog.appendText(message);
    dialog.exec();
}

void PrintPreviewDialog::showError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
}

void PrintPreviewDialog::setOrientation(QPageLayout::Orientation orientation)
{
    // Once a model has run, the redraw may turn landscape back to portrait if the script allows no
    // landscape; the checks below follow that result.
    m_orientation = orientation;
    redrawPrintPreview();
    m_portraitAction->setChecked(m_orientation == QPageLayout::Portrait);
    m_landscapeAction->setChecked(m_orientation == QPageLayout::Landscape);
}

void PrintPreviewDialog::setOrientationToPortrait()
{
    // Clicking the action that is already checked unchecks it, so it is checked again here and the
    // current orientation stays marked.
    if (m_orientation != QPageLayout::Portrait)
        setOrientation(QPageLayout::Portrait);
    else
        m_portraitAction->setChecked(true);
}

void PrintPreviewDialog::setOrientationToLandscape()
{
    if (m_orientation != QPageLayout::Landscape)
        setOrientation(QPageLayout::Landscape);
    else
        m_landscapeAction->setChecked(true);
}

bool PrintPreviewDialog::setPrinter(const QString &name)
{
    // Returns false, after telling the user, when no printer is installed or the name resolves to
    // none. Otherwise the catalogue's resolved name is selected on m_printer.
    PrinterCatalogue *catalogue = PrinterCatalogue::instance();
    if (catalogue->isEmpty()) {
        QMessageBox box(QMessageBox::Information, windowTitle(), tr("Yhtään tulostinta ei ole asennettu."),
                        QMessageBox::Ok, this);
        box.exec();
        return false;
    }
    const QString printer = catalogue->resolve(name);
    if (printer.isEmpty()) {
        // Qt would take the empty name for a PDF file without a name, fail
        // to open it and keep the printer busy for good.
        QMessageBox box(QMessageBox::Information, windowTitle(), PrinterCatalogue::noDefaultPrinterText(),
                        QMessageBox::Ok, this);
        box.exec();
        return false;
    }
    catalogue->selectPrinter(m_printer.get(), printer);
    return true;
}

void PrintPreviewDialog::printOnPrinter()
{
    // On failure the script error is shown through a queued call, after any printer replacement
    // below.
    configurePrinter(m_printer.get());
    if (m_engine->print(m_printer.get()))
        return;
    if (m_printer->printerState() == QPrinter::Active) {
        // A job that could not be opened leaves Qt's printer active for
        // good, refusing every later copy count, document name and printer.
        // The next job gets a fresh printer with the same settings.
        auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
        fresh->setDocName(m_printer->docName());
        fresh->setCopyCount(m_printer->copyCount());
        // The stuck printer stays owned by the dialog rather than being destroyed.
        m_stuckPrinters.push_back(std::move(m_printer));
        m_printer = std::move(fresh);
    }
    QMetaObject::invokeMethod(this, "showScriptError", Qt::QueuedConnection, Q_ARG(QString, scriptError()));
}

void PrintPreviewDialog::printReport()
{
    // Printing needs a model from a successful run.
    if (!m_model)
        return;
    m_printer->setDocName(m_title);
    // The first job prints one copy under the report title on m_printerName. If that printer
    // cannot be set, nothing is printed.
    m_printer->setCopyCount(1);
    if (!setPrinter(m_printerName))
        return;
    printOnPrinter();
    // Copies go as a second job. With m_numberOfCopies 2, a job named with " (kopio)" after the
    // title and a copy count of 2 goes to copiesPrinterName. If that printer cannot be set, only
    // the copies are skipped.
    if (m_numberOfCopies >= 1) {
        m_printer->setDocName(tr("%1 (kopio)").arg(m_title));
        m_printer->setCopyCount(m_numberOfCopies);
        if (setPrinter(m_copiesPrinterName))
            printOnPrinter();
        // The copies' name and count hold for that job only.
        m_printer->setDocName(m_title);
        m_printer->setCopyCount(1);
    }
}

void PrintPreviewDialog::openPrintDialog()
{
    // A dialog left from an earlier call is released through deleteLater before a new one is made.
    if (m_printDialog)
        m_printDialog->deleteLater();
    PrinterCatalogue *catalogue = PrinterCatalogue::instance();
    const QString current = m_printer->printerName();
    // When no printer has been chosen yet, the catalogue's default printer is selected.
    catalogue->selectPrinter(m_printer.get(), current.isEmpty() ? catalogue->defaultPrinterName() : current);
    configurePrinter(m_printer.get());
    m_printDialog = new QPrintDialog(m_printer.get(), this);
    // The page range offered runs from 1 to the preview's page count, and is at least 1 to 1 for
    // an empty preview.
    m_printDialog->setMinMax(1, qMax(1, m_preview->pageCount()));
    m_printDialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange);
    connect(m_printDialog, QOverload<>::of(&QDialog::accepted), this, &PrintPreviewDialog::printDialogAccepted);
    m_printDialog->exec();
}

void PrintPreviewDialog::printDialogAccepted()
{
    if (!m_model || !m_printDialog)
        return;
    // A page range applies to this job only. Setting both ends to -1 afterwards returns later jobs
    // to the whole report.
    if (m_printDialog->printRange() == QAbstractPrintDialog::PageRange) {
        m_engine->setFromPage(m_printDialog->fromPage());
        m_engine->setToPage(m_printDialog->toPage());
    }
    printOnPrinter();
    m_engine->setFromPage(-1);
    m_engine->setToPage(-1);
}

void PrintPreviewDialog::saveReport()
{
    if (!m_model)
        return;
    const QString pdfFilter = tr("PDF-tiedosto (*.pdf)");
    const QString semicolonFilter = tr("CSV-tiedosto, erottimena puolipiste (*.csv)");
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setNameFilters({pdfFilter, tr("CSV-tiedosto, erottimena pilkku (*.csv)"), semicolonFilter});
    // A cancel, or an accept with no file selected, saves nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    const QString filter = dialog.selectedNameFilter();

    // The report is saved as CSV when the name ends in .csv, in any letter case, or a CSV filter
    // is chosen. Only the semicolon filter picks format 1, so "list.CSV" saved with the PDF filter
    // becomes comma-separated.
    if (fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) || filter != pdfFilter) {
        const QString delimiter = PrintModel::csvFormatToDelimiter(filter == semicolonFilter ? 1 : 0);
        if (!m_model->exportToCSV(fileName, delimiter))
            showError(tr("Tulosteen tallentaminen epäonnistui. %1").arg(m_model->lastError()));
        return;
    }
    // The PDF suffix is appended when missing, so "raportti" becomes "raportti.pdf".
    if (!fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        fileName += QLatin1String(".pdf");
    savePdf(fileName);
}

void PrintPreviewDialog::savePdf(const QString &fileName)
{
    // While another run draws, this returns without writing anything.
    if (m_drawing)
        return;
    // Written beside the target and put in its place only when the script
    // drew the whole report: a failed run leaves an earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        showError(tr("Tulosteen tallentaminen epäonnistui. %1").arg(file.errorString()));
        return;
    }
    bool printed;
    bool stopped = false;
    {
        // The writer lives only in this block, so it is destroyed before the file is committed or
        // cancelled.
        PageListeningDevice<QPdfWriter> writer(&file);
        configurePdfWriter(&writer, m_title, m_orientation);
        printed = drawServingEvents(&writer, &stopped);
    }
    // A run the user stopped discards the file without an error message.
    if (stopped) {
        file.cancelWriting();
        return;
    }
    if (!printed) {
        file.cancelWriting();
        showError(tr("Tulosteen tallentaminen epäonnistui. %1").arg(m_engine->lastError()));
        return;
    }
    // commit puts the finished file in place of the target; a failure there is reported with the
    // file's error.
    if (!file.commit())
        showError(tr("Tulosteen tallentaminen epäonnistui. %1").arg(file.errorString()));
}

void PrintPreviewDialog::goToPage(int page)
{
    // The blocker keeps setValue from calling pageNumberChanged a second time.
    m_preview->setCurrentPage(page);
    QSignalBlocker blocker(m_pageSpinBox);
    m_pageSpinBox->setValue(page);
}

void PrintPreviewDialog::previousClicked()
{
    const int current = m_preview->currentPage();
    // Pages count from 1. On page 1 only the actions are refreshed.
    if (current >= 2)
        goToPage(current - 1);
    updateNavigation();
}

void PrintPreviewDialog::nextClicked()
{
    const int current = m_preview->currentPage();
    // On the last page only the actions are refreshed.
    if (current < m_preview->pageCount())
        goToPage(current + 1);
    updateNavigation();
}

void PrintPreviewDialog::firstPageClicked()
{
    goToPage(1);
    updateNavigation();
}

void PrintPreviewDialog::lastPageClicked()
{
    goToPage(m_preview->pageCount());
    updateNavigation();
}

void PrintPreviewDialog::pageNumberChanged(int page)
{
    m_preview->setCurrentPage(page);
    updateNavigation();
}

void PrintPreviewDialog::previewChanged()
{
    {
        QSignalBlocker blocker(m_pageSpinBox);
        // The spin box follows the preview's own page changes. The signal is blocked so
        // pageNumberChanged does not set the page again.
        m_pageSpinBox->setValue(m_preview->currentPage());
    }
    updateNavigation();
}

void PrintPreviewDialog::updateNavigation()
{
    const int current = m_preview->currentPage();
    const int count = m_preview->pageCount();
    // The tool bar and context menu actions share these rules: previous from page 2 on, next
    // before the last page, and first and last only when there is more than one page.
    m_previousAction->setEnabled(current > 1);
    m_contextPreviousAction->setEnabled(current > 1);
    m_nextAction->setEnabled(current < count);
    m_contextNextAction->setEnabled(current < count);
    m_firstPageAction->setEnabled(count > 1);
    m_lastPageAction->setEnabled(count > 1);
}

void PrintPreviewDialog::zoomFactorChanged(int index)
{
    // Indexes above 18, and the -1 of an empty box, change nothing.
    if (index == 0)
        m_preview->fitInView();
    else if (index == 1)
        m_preview->fitToWidth();
    else if (index >= 2 && index <= lastZoomIndex)
        m_preview->setZoomFactor(zoomFactors[index - 2]);
}

void PrintPreviewDialog::zoomIn()
{
    const int index = m_zoomComboBox->currentIndex();
    // From a fit mode this steps to the next entry: fit in window goes to fit width, and fit width
    // goes to 10 %.
    if (index < m_zoomComboBox->count() - 1)
        m_zoomComboBox->setCurrentIndex(index + 1);
}

void PrintPreviewDialog::zoomOut()
{
    const int index = m_zoomComboBox->currentIndex();
    // Zooming out stops at 10 % (index 2) and never steps back into a fit mode.
    if (index > 2)
        m_zoomComboBox->setCurrentIndex(index - 1);
}

// Subclasses can add entries at the end of the context menu; the base class adds none.
void PrintPreviewDialog::addExtraContextMenuItems(QMenu *)
{
}

void PrintPreviewDialog::contextMenuRequested(const QPoint &position)
{
    QMenu menu(this);
    menu.addActions({m_contextPreviousAction, m_contextNextAction, m_firstPageAction, m_lastPageAction});
    menu.addSeparator();
    menu.addActions({m_contextPrintAction, m_printSettingsAction, m_saveAction});
    addExtraContextMenuItems(&menu);
    // Event positions are relative to the viewport, so the menu maps from it; the dialog is used
    // only when no viewport was found.
    menu.exec(m_viewport ? m_viewport->mapToGlobal(position) : mapToGlobal(position));
}

bool PrintPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_viewport && watched == m_viewport) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouseEvent = static_cast<QMouseEvent *>(event);
            if (mouseEvent->button() == Qt::RightButton) {
                // The press is consumed, so the graphics view does not also handle it.
                contextMenuRequested(mouseEvent->localPos().toPoint());
                return true;
            }
        } else if (event->type() == QEvent::Wheel) {
            auto *wheelEvent = static_cast<QWheelEvent *>(event);
            const QPoint delta = wheelEvent->angleDelta();
            // Only a purely vertical wheel event with Ctrl held zooms, one box step per event.
            // Other wheel events go on to the view for scrolling.
            if ((wheelEvent->modifiers() & Qt::ControlModifier) && delta.y() != 0 && delta.x() == 0) {
                if (delta.y() > 0)
                    zoomIn();
                else
                    zoomOut();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PrintPreviewDialog::saveSettings(SettingsFileWrite *write)
{
    write->beginGroup(QLatin1String(settingsGroup));
    write->setValue(QStringLiteral("geometry"), saveGeometry());
    // The zoom is stored as the box index, which setupUi clamps to 0 through 18 the next time a
    // window opens.
    write->setValue(QStringLiteral("zoom"), m_zoomComboBox->currentIndex());
    write->endGroup();
}

void PrintPreviewDialog::closeEvent(QCloseEvent *event)
{
    // Settings are written on each close. Because saveSettings is virtual, subclasses add their
    // groups to the same write before it is stored.
    SettingsFileWrite write(m_registry->appSettings());
    saveSettings(&write);
    write.write();
    QDialog::closeEvent(event);
}

void PrintPreviewDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The title is set again whenever the language changes.
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Tulosteen esikatselu"));
}
