/*
 * Tests PrintPreviewDialog using PagesModel, a report model whose page count, run time and errors
 * each test sets, and scripts from pagesScript that draw one text line per page. makeDialog
 * evaluates the script and runs the model, and the tests then drive the window through its toolbar
 * and window actions, which are found by tooltip or text. ModalAnswerer answers the message boxes
 * and the file, print and progress dialogs the window opens, often through handlers queued in
 * order. FakePrinterCatalogue stands in for the system's printers and records each job as a PDF
 * file, which pdfInfo and pdfText read.
 */
#include "db/registry.h"
#include "gui/widgets/scripterrordialog.h"
#include "gui/workflow/printpreviewdialog.h"
#include "print/printmodel.h"
#include "print/printscriptengine.h"
#include "tests/gui/support/fakeprintercatalogue.h"
#include "tests/gui/support/modalanswerer.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

namespace {

// A report of a few pages whose run and CSV file a test decides.
class PagesModel : public PrintModel
{
public:
    using PrintModel::value;

    // The title comes back as the PDF title and as the print job's document name.
    QString title() const override { return QStringLiteral("Testiraportti"); }
    bool run() override
    {
        // A long result: records read one after another for runMs.
        QElapsedTimer reading;
        reading.start();
        // recordRead is called over and over until runMs milliseconds have passed; with runMs 0
        // the loop is skipped.
        while (reading.elapsed() < runMs)
            recordRead();
        // The run fails only when runError is set.
        return runError.isEmpty();
    }
    // The run's error comes first; otherwise the error from the last CSV export is given.
    QString lastError() const override { return runError.isEmpty() ? csvError : runError; }
    bool exportToCSV(const QString &fileName, const QString &delimiter) override
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly)) {
            csvError = file.errorString();
            return false;
        }
        // A header and one row, joined by the delimiter the chosen filter gives and ended by CRLF;
        // the save tests check only the start.
        file.write(QStringLiteral("Numero%1Nimi\r\n1%1Oy\r\n").arg(delimiter).toUtf8());
        return true;
    }
    QVariant value(QStringList &path) override
    {
        const QString key = path.join(QLatin1Char('/'));
        path.clear();
        // Only the key "pages" has a value, the page count, which the script reads with
        // get('pages').
        return key == QLatin1String("pages") ? QVariant(pages) : QVariant();
    }

    int pages = 3;
    int runMs = 0;
    QString runError;
    QString csvError;
};

// Draws "Testiraportti sivu N" on each page; the orientations it allows
// and an error it throws are set per test.
QByteArray pagesScript(int orientations = 3, const QByteArray &failure = QByteArray())
{
    // supportedOrientations returns the number the test passes: 3 lets landscape be chosen, while
    // 1 leaves only portrait, as orientationFollowsScript shows. print draws one line per page,
    // and when a failure text is given it throws that text after all pages are drawn.
    return "function supportedOrientations() { return " + QByteArray::number(orientations) + "; }"
           "function print() { var n = get('pages');"
           "  for (var i = 1; i <= n; i++) { if (i > 1) newPage(); drawText(20, 20, 150, 'Testiraportti sivu ' + i); }"
           + (failure.isEmpty() ? QByteArray() : "throw new Error('" + failure + "');") + "}";
}

QAction *toolBarAction(PrintPreviewDialog *dialog, const QString &toolTip)
{
    // Only the first toolbar is searched, and the whole tooltip, shortcut included, must match.
    for (QAction *action : dialog->findChild<QToolBar *>()->actions()) {
        if (action->toolTip() == toolTip)
            return action;
    }
    return nullptr;
}

QAction *windowAction(PrintPreviewDialog *dialog, const QString &text)
{
    // Every action in the window is searched, menus included, matched by its text with the &
    // marks.
    for (QAction *action : dialog->findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The report preview window: running a model, script errors, paging,
// zoom, orientation, printing on the named printers and saving files.
class TestPrintPreviewDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failedModelRun();
    void scriptErrorsOnePerDraw();
    void stopLongDrawing_data();
    void stopLongDrawing();
    void navigation_data();
    void navigation();
    void storedZoom_data();
    void storedZoom();
    void zoomSteps();
    void orientationFollowsScript();
    void save_data();
    void save();
    void failedPdfSaveKeepsEarlierFile();
    void printOnNamedPrinters_data();
    void printOnNamedPrinters();
    void noPrinters();
    void noDefaultPrinter();
    void printDialogPageRange();
    void closeWritesWindowSettings();

private:
    std::unique_ptr<PrintPreviewDialog> makeDialog(PagesModel *model, const QByteArray &script = pagesScript());
    void saveAs(PrintPreviewDialog *dialog, const QString &name, const QString &filter);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Registry> m_registry;
    QList<ModalAnswerer::Message> m_messages;
};

void TestPrintPreviewDialog::initTestCase()
{
    // The images resource is registered before any dialog is made.
    Q_INIT_RESOURCE(images);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // The name and version set here come back in a saved PDF's Creator field.
    QCoreApplication::setApplicationName(QStringLiteral("Norvela"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.26.2"));
}

void TestPrintPreviewDialog::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<Registry>();
    // Each test gets its own settings file in a fresh folder, so a stored zoom or geometry never
    // carries over to the next test.
    m_registry->loadSettings(m_folder->filePath(QStringLiteral("norvela.conf")));
}

void TestPrintPreviewDialog::cleanup()
{
    // The registry goes before the folder that holds its settings file.
    m_registry.reset();
    m_folder.reset();
}

std::unique_ptr<PrintPreviewDialog> TestPrintPreviewDialog::makeDialog(PagesModel *model, const QByteArray &script)
{
    auto dialog = std::make_unique<PrintPreviewDialog>(m_registry.get());
    // Failures are printed, not asserted, so tests that expect a failing script or model still get
    // a dialog.
    if (!dialog->scriptEngine()->evaluate(script))
        qWarning() << dialog->scriptEngine()->lastError();
    // With a null model only the script is evaluated.
    if (model && !dialog->updatePrintPreview(model))
        qWarning() << "the model did not run";
    return dialog;
}

void TestPrintPreviewDialog::failedModelRun()
{
    ModalAnswerer answerer(QMessageBox::Ok);
    PagesModel model;
    model.runError = QStringLiteral("yhteys katkesi");
    PrintPreviewDialog dialog(m_registry.get());
    QVERIFY(dialog.scriptEngine()->evaluate(pagesScript()));
    // A failed run makes updatePrintPreview return false and show one Critical box. The box's text
    // is a fixed lead sentence followed by the model's lastError.
    QVERIFY(!dialog.updatePrintPreview(&model));
    QCOMPARE(answerer.messages().size(), 1);
    QCOMPARE(answerer.messages().at(0).title, QStringLiteral("Tulosteen esikatselu"));
    QCOMPARE(answerer.messages().at(0).text, QStringLiteral("Tulosteen muodostaminen epäonnistui. yhteys katkesi"));
    QCOMPARE(answerer.messages().at(0).icon, QMessageBox::Critical);
    // Nothing ran: nothing to show, print or save.
    QCOMPARE(dialog.findChild<QPrintPreviewWidget *>()->pageCount(), 0);
}

void TestPrintPreviewDialog::scriptErrorsOnePerDraw()
{
    ModalAnswerer answerer;
    QStringList shown;
    // Each handler records the text of a ScriptErrorDialog, or a marker for any other window, and
    // accepts it. Two handlers are queued, one for each error window expected.
    const auto record = [&shown](QWidget *modal) {
        auto *errors = qobject_cast<ScriptErrorDialog *>(modal);
        shown << (errors ? errors->findChild<QTextEdit *>()->toPlainText() : QStringLiteral("toinen ikkuna"));
        static_cast<QDialog *>(modal)->accept();
    };
    answerer.queueHandler(record);
    answerer.queueHandler(record);

    PagesModel model;
    auto dialog = makeDialog(&model, pagesScript(3, "<b>rikki</b>"));
    // The count is polled until the first error window has been handled.
    QTRY_COMPARE(shown.size(), 1);
    // The thrown text is shown as it is, markup and all.
    QVERIFY2(shown.at(0).contains(QStringLiteral("<b>rikki</b>")), qPrintable(shown.at(0)));
    // The pages drawn before the error are shown.
    QCOMPARE(dialog->findChild<QPrintPreviewWidget *>()->pageCount(), 3);

    // A second drawing run fails on its own and opens its own window.
    toolBarAction(dialog.get(), QStringLiteral("Vaaka (Ctrl+L)"))->trigger();
    QTRY_COMPARE(shown.size(), 2);
    // A short wait makes sure no third window follows the second.
    QTest::qWait(100);
    QCOMPARE(shown.size(), 2);
    // Script errors go to their own window, never to a message box.
    QVERIFY(answerer.messages().isEmpty());
}

void TestPrintPreviewDialog::stopLongDrawing_data()
{
    QTest::addColumn<bool>("savePdf");
    QTest::addColumn<int>("runMs");
    QTest::addColumn<QString>("label");
    const QString drawing = QStringLiteral("Piirretään sivua ");
    QTest::newRow("preview") << false << 0 << drawing;
    // runMs 3000 keeps the model reading long enough for the progress window to show the label it
    // uses while data is fetched.
    QTest::newRow("preview, while the model reads") << false << 3000 << QStringLiteral("Haetaan tietoja...");
    QTest::newRow("PDF file") << true << 0 << drawing;
}

void TestPrintPreviewDialog::stopLongDrawing()
{
    QFETCH(bool, savePdf);
    QFETCH(int, runMs);
    QFETCH(QString, label);
    // Each page reads the model thousands of times, as a long list reads
    // its rows; unstopped, the report would take hours.
    const QByteArray script = "function supportedOrientations() { return 3; }"
                              "function print() { for (var i = 1; i <= get('pages'); i++) { if (i > 1) newPage();"
                              "  for (var k = 0; k < 3000; k++) get('pages');"
                              "  drawText(20, 20, 150, 0, 'Testiraportti sivu ' + i); } }";
    ModalAnswerer answerer;
    QString title;
    QString shownLabel;
    int progressWindows = 0;
    // For a progress window the handler counts it, records its title and label, and clicks its
    // Peru button. Any other modal is rejected.
    const auto stop = [&](QWidget *modal) {
        auto *progress = qobject_cast<QProgressDialog *>(modal);
        if (!progress) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        ++progressWindows;
        title = progress->windowTitle();
        shownLabel = progress->findChild<QLabel *>()->text();
        for (QPushButton *button : progress->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Peru"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    PagesModel model;
    // The preview gets a million pages, so only a stop can end it. The PDF case first draws three
    // pages, so the preview has pages to keep.
    model.pages = savePdf ? 3 : 1000000;
    model.runMs = runMs;
    if (!savePdf) {
        answerer.setProgressHandled(true);
        answerer.queueHandler(stop);
    }
    auto dialog = makeDialog(&model, script);
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    const QString fileName = m_folder->filePath(QStringLiteral("raportti.pdf"));
    if (savePdf) {
        QCOMPARE(preview->pageCount(), 3);
        // An earlier file with the same name, which a stopped save must leave as it was.
        QFile earlier(fileName);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("aiempi");
        earlier.close();
        // The page count grows only after the first drawing, so the long drawing is the one the
        // save makes.
        model.pages = 1000000;
        answerer.setProgressHandled(true);
        // The file dialog comes first: PDF filter, the name typed in, and no overwrite question.
        // The stop handler then answers the progress window.
        answerer.queueHandler([fileName](QWidget *modal) {
            auto *fileDialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(fileDialog);
            fileDialog->setOption(QFileDialog::DontConfirmOverwrite);
            fileDialog->selectNameFilter(QStringLiteral("PDF-tiedosto (*.pdf)"));
            fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(fileName);
            static_cast<QDialog *>(fileDialog)->accept();
        });
        answerer.queueHandler(stop);
        toolBarAction(dialog.get(), QStringLiteral("Tallenna tuloste tiedostoon (Ctrl+S)"))->trigger();
    }

    // Exactly one progress window opens, in either case.
    QCOMPARE(progressWindows, 1);
    QCOMPARE(title, QStringLiteral("Tulosteen esikatselu"));
    QVERIFY2(shownLabel.startsWith(label), qPrintable(shownLabel));
    QTest::qWait(100);
    // Stopping is no failure: no error window, no message.
    QVERIFY(answerer.messages().isEmpty());
    QCOMPARE(dialog->scriptEngine()->fromPage(), -1);
    if (savePdf) {
        // The earlier file stays as it was; the preview's pages too.
        QFile earlier(fileName);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("aiempi"));
        QCOMPARE(preview->pageCount(), 3);
    } else {
        // The pages drawn before the stop are shown and can be paged.
        // Stopped before the drawing, only the first page is drawn.
        const int drawn = preview->pageCount();
        // At least one page and fewer than the million asked for.
        QVERIFY2(drawn >= 1 && drawn < model.pages, qPrintable(QString::number(drawn)));
        if (runMs > 0)
            QCOMPARE(drawn, 1);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("pageCountLabel"))->text(),
                 QStringLiteral("/ %1").arg(drawn));
        // The last-page action goes to the last page drawn, not the last page asked for.
        windowAction(dialog.get(), QStringLiteral("&Viimeinen sivu"))->trigger();
        QCOMPARE(preview->currentPage(), drawn);
    }

    // The window goes on: a short report is drawn whole again.
    model.pages = 4;
    model.runMs = 0;
    // Changing the orientation redraws the preview. The four-page report then finishes without
    // opening a second progress window.
    toolBarAction(dialog.get(), QStringLiteral("Vaaka (Ctrl+L)"))->trigger();
    QCOMPARE(preview->pageCount(), 4);
    QCOMPARE(progressWindows, 1);
}

void TestPrintPreviewDialog::navigation_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("one page") << 1;
    QTest::newRow("three pages") << 3;
}

void TestPrintPreviewDialog::navigation()
{
    QFETCH(int, pages);
    PagesModel model;
    model.pages = pages;
    auto dialog = makeDialog(&model);
    auto *spinBox = dialog->findChild<QSpinBox *>(QStringLiteral("pageSpinBox"));
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    QAction *previous = toolBarAction(dialog.get(), QStringLiteral("Edellinen sivu (Page Up)"));
    QAction *next = toolBarAction(dialog.get(), QStringLiteral("Seuraava sivu (Page Down)"));
    QAction *first = windowAction(dialog.get(), QStringLiteral("E&nsimmäinen sivu"));
    QAction *last = windowAction(dialog.get(), QStringLiteral("&Viimeinen sivu"));
    QCOMPARE(preview->pageCount(), pages);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("pageCountLabel"))->text(), QStringLiteral("/ %1").arg(pages));
    QCOMPARE(spinBox->value(), 1);
    QCOMPARE(spinBox->maximum(), pages);
    // On the first page the previous action is off, while next, first and last are on only when
    // there is more than one page.
    QVERIFY(!previous->isEnabled());
    QCOMPARE(next->isEnabled(), pages > 1);
    QCOMPARE(first->isEnabled(), pages > 1);
    QCOMPARE(last->isEnabled(), pages > 1);
    if (pages == 1)
        return;

    next->trigger();
    QCOMPARE(preview->currentPage(), 2);
    QCOMPARE(spinBox->value(), 2);
    QVERIFY(previous->isEnabled());
    last->trigger();
    QCOMPARE(preview->currentPage(), 3);
    QCOMPARE(spinBox->value(), 3);
    QVERIFY(!next->isEnabled());
    // Next on the last page leaves the preview there.
    next->trigger();
    QCOMPARE(preview->currentPage(), 3);
    previous->trigger();
    QCOMPARE(preview->currentPage(), 2);
    first->trigger();
    QCOMPARE(preview->currentPage(), 1);
    QCOMPARE(spinBox->value(), 1);
    // Setting the spin box moves the preview to that page.
    spinBox->setValue(3);
    QCOMPARE(preview->currentPage(), 3);
}

void TestPrintPreviewDialog::storedZoom_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("zoomMode");
    // The stored zoom is a combo index. Nothing stored gives index 0, fit in view, and 1 gives fit
    // to width. 11 is a custom 100 % and 18, the last of 19 entries, is 400 %. Out-of-range values
    // are clamped: 25 becomes 18 and -3 becomes 0.
    QTest::newRow("absent") << QVariant() << 0 << int(QPrintPreviewWidget::FitInView);
    QTest::newRow("25") << QVariant(25) << 18 << int(QPrintPreviewWidget::CustomZoom);
    QTest::newRow("-3") << QVariant(-3) << 0 << int(QPrintPreviewWidget::FitInView);
    QTest::newRow("1") << QVariant(1) << 1 << int(QPrintPreviewWidget::FitToWidth);
    QTest::newRow("11") << QVariant(11) << 11 << int(QPrintPreviewWidget::CustomZoom);
}

void TestPrintPreviewDialog::storedZoom()
{
    QFETCH(QVariant, stored);
    QFETCH(int, index);
    QFETCH(int, zoomMode);
    // The value is written before the dialog is made, because the dialog reads it when it is
    // built.
    if (stored.isValid())
        m_registry->appSettings()->setValue(QStringLiteral("printPreviewWindow/zoom"), stored);
    PrintPreviewDialog dialog(m_registry.get());
    auto *zoom = dialog.findChild<QComboBox *>(QStringLiteral("zoomComboBox"));
    QCOMPARE(zoom->count(), 19);
    QCOMPARE(zoom->currentIndex(), index);
    auto *preview = dialog.findChild<QPrintPreviewWidget *>();
    QCOMPARE(int(preview->zoomMode()), zoomMode);
    if (index == 18) {
        QCOMPARE(zoom->currentText(), QStringLiteral("400 %"));
        QCOMPARE(preview->zoomFactor(), 4.0);
    }
    if (index == 11)
        QCOMPARE(preview->zoomFactor(), 1.0);
}

void TestPrintPreviewDialog::zoomSteps()
{
    PrintPreviewDialog dialog(m_registry.get());
    auto *zoom = dialog.findChild<QComboBox *>(QStringLiteral("zoomComboBox"));
    QAction *zoomIn = windowAction(&dialog, QStringLiteral("Lähennä"));
    QAction *zoomOut = windowAction(&dialog, QStringLiteral("Loitonna"));
    // Indexes 0 and 1 are the two fit modes, and the fixed steps start at 10 % at index 2.
    QCOMPARE(zoom->itemText(0), QStringLiteral("Sovita ikkunaan"));
    QCOMPARE(zoom->itemText(1), QStringLiteral("Sovita leveys"));
    QCOMPARE(zoom->itemText(2), QStringLiteral("10 %"));
    // Out never leaves the fixed steps nor enters a fit mode.
    zoomOut->trigger();
    QCOMPARE(zoom->currentIndex(), 0);
    // Zooming in from fit in view goes to fit to width and then to the first step. Zooming out
    // stays at index 1 from fit to width, and at 10 % from the first step.
    zoomIn->trigger();
    QCOMPARE(zoom->currentIndex(), 1);
    zoomOut->trigger();
    QCOMPARE(zoom->currentIndex(), 1);
    zoomIn->trigger();
    QCOMPARE(zoom->currentText(), QStringLiteral("10 %"));
    zoomOut->trigger();
    QCOMPARE(zoom->currentText(), QStringLiteral("10 %"));
    zoomIn->trigger();
    QCOMPARE(zoom->currentText(), QStringLiteral("20 %"));
    zoomOut->trigger();
    QCOMPARE(zoom->currentText(), QStringLiteral("10 %"));
    zoom->setCurrentIndex(18);
    // Zooming in at 400 %, the last entry, stays there.
    zoomIn->trigger();
    QCOMPARE(zoom->currentIndex(), 18);
    QCOMPARE(dialog.findChild<QPrintPreviewWidget *>()->zoomFactor(), 4.0);
}

void TestPrintPreviewDialog::orientationFollowsScript()
{
    PagesModel model;
    auto dialog = makeDialog(&model, pagesScript(3));
    QAction *portrait = toolBarAction(dialog.get(), QStringLiteral("Pysty (Ctrl+K)"));
    QAction *landscape = toolBarAction(dialog.get(), QStringLiteral("Vaaka (Ctrl+L)"));
    // Portrait is the starting choice.
    QVERIFY(portrait->isChecked());
    landscape->trigger();
    QVERIFY(landscape->isChecked());
    QVERIFY(!portrait->isChecked());
    // A click on the checked entry leaves it checked.
    landscape->trigger();
    QVERIFY(landscape->isChecked());

    // A portrait-only script turns the landscape choice back.
    dialog->scriptEngine()->clear();
    QVERIFY(dialog->scriptEngine()->evaluate(pagesScript(1)));
    // Running the model again applies the new script's orientations to both actions.
    QVERIFY(dialog->updatePrintPreview(&model));
    QVERIFY(portrait->isChecked());
    QVERIFY(!landscape->isChecked());
    QVERIFY(!landscape->isEnabled());
    QVERIFY(portrait->isEnabled());
}

void TestPrintPreviewDialog::saveAs(PrintPreviewDialog *dialog, const QString &name, const QString &filter)
{
    // The answerer lives only for this save, and its messages are copied into m_messages before it
    // goes.
    ModalAnswerer answerer(QMessageBox::Ok);
    answerer.queueHandler([name, filter](QWidget *modal) {
        auto *fileDialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(fileDialog);
        // Three filters, in this order: PDF, CSV with comma, CSV with semicolon.
        QCOMPARE(fileDialog->nameFilters(),
                 QStringList({QStringLiteral("PDF-tiedosto (*.pdf)"),
                              QStringLiteral("CSV-tiedosto, erottimena pilkku (*.csv)"),
                              QStringLiteral("CSV-tiedosto, erottimena puolipiste (*.csv)")}));
        fileDialog->setOption(QFileDialog::DontConfirmOverwrite);
        fileDialog->selectNameFilter(filter);
        // Typed into the name field, as a user would, whatever the
        // dialog's own directory is.
        auto *nameField = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameField);
        nameField->setText(name);
        // The typed path is what the dialog reports as selected, so the window receives the full
        // path.
        QCOMPARE(fileDialog->selectedFiles().value(0), name);
        QCOMPARE(fileDialog->selectedNameFilter(), filter);
        static_cast<QDialog *>(fileDialog)->accept();
    });
    toolBarAction(dialog, QStringLiteral("Tallenna tuloste tiedostoon (Ctrl+S)"))->trigger();
    m_messages = answerer.messages();
}

void TestPrintPreviewDialog::save_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("content");
    const QString pdf = QStringLiteral("PDF-tiedosto (*.pdf)");
    const QString comma = QStringLiteral("CSV-tiedosto, erottimena pilkku (*.csv)");
    const QString semicolon = QStringLiteral("CSV-tiedosto, erottimena puolipiste (*.csv)");
    // The PDF filter adds .pdf only to a name without a suffix, and keeps a capital .PDF as it is.
    // A .csv name is written as CSV even under the PDF filter. The CSV filters keep the name as
    // typed, even without a suffix. A content of "pdf" marks rows checked through the PDF's info
    // and text rather than its bytes.
    QTest::newRow("pdf without suffix") << "r" << pdf << "r.pdf" << "pdf";
    QTest::newRow("pdf with suffix in capitals") << "r.PDF" << pdf << "r.PDF" << "pdf";
    QTest::newRow("csv name under the pdf filter") << "r.CSV" << pdf << "r.CSV" << "Numero,Nimi";
    QTest::newRow("comma filter keeps the name") << "r" << comma << "r" << "Numero,Nimi";
    QTest::newRow("semicolon filter") << "r.csv" << semicolon << "r.csv" << "Numero;Nimi";
}

void TestPrintPreviewDialog::save()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QString, content);
    PagesModel model;
    model.pages = 2;
    auto dialog = makeDialog(&model);
    saveAs(dialog.get(), m_folder->filePath(typed), filter);
    QVERIFY(m_messages.isEmpty());
    const QString fileName = m_folder->filePath(written);
    QVERIFY2(QFile::exists(fileName),
             qPrintable(fileName + QLatin1Char(' ') + QDir(m_folder->path()).entryList(QDir::Files).join(' ')));
    // Exactly one file starting with r is written, so no second file with another suffix is left
    // beside it.
    const QStringList files = QDir(m_folder->path()).entryList({QStringLiteral("r*")}, QDir::Files);
    QCOMPARE(files, QStringList{written});
    if (content != QLatin1String("pdf")) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // For CSV rows only the header, with the filter's delimiter, is checked.
        QVERIFY(file.readAll().startsWith(content.toUtf8()));
        return;
    }
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Title")), QStringLiteral("Testiraportti"));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Creator")), QStringLiteral("Norvela 1.26.2"));
    // pdfInfo's page size line is expected to name A4.
    QVERIFY2(pdfInfo(fileName, QStringLiteral("Page size")).contains(QStringLiteral("(A4)")),
             qPrintable(pdfInfo(fileName, QStringLiteral("Page size"))));
    QCOMPARE(pdfInfo(fileName, QStringLiteral("Pages")), QStringLiteral("2"));
    const QString text = pdfText(fileName);
    QVERIFY(text.contains(QStringLiteral("Testiraportti sivu 1")));
    QVERIFY(text.contains(QStringLiteral("Testiraportti sivu 2")));
}

void TestPrintPreviewDialog::failedPdfSaveKeepsEarlierFile()
{
    PagesModel model;
    std::unique_ptr<PrintPreviewDialog> dialog;
    {
        ModalAnswerer errors;
        bool shown = false;
        // The script error window opened while makeDialog runs is accepted and recorded. Its
        // answerer goes out of scope before the save starts.
        errors.queueHandler([&shown](QWidget *modal) {
            shown = qobject_cast<ScriptErrorDialog *>(modal);
            static_cast<QDialog *>(modal)->accept();
        });
        // "kesken" is thrown after all three pages are drawn.
        dialog = makeDialog(&model, pagesScript(3, "kesken"));
        QTRY_VERIFY(shown);
    }

    const QString fileName = m_folder->filePath(QStringLiteral("r.pdf"));
    {
        QFile earlier(fileName);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("aiempi tuloste");
    }
    // Saving as PDF runs the script again, and the error it throws is named in one Critical
    // message.
    saveAs(dialog.get(), m_folder->filePath(QStringLiteral("r")), QStringLiteral("PDF-tiedosto (*.pdf)"));
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).icon, QMessageBox::Critical);
    QVERIFY2(m_messages.at(0).text.startsWith(QStringLiteral("Tulosteen tallentaminen epäonnistui. ")),
             qPrintable(m_messages.at(0).text));
    QVERIFY(m_messages.at(0).text.contains(QStringLiteral("kesken")));
    QFile earlier(fileName);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("aiempi tuloste"));
    // The folder still holds only r.pdf, with its old content.
    QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("r*")}, QDir::Files), QStringList{"r.pdf"});
}

void TestPrintPreviewDialog::printOnNamedPrinters_data()
{
    // A name matches a listed printer whatever its case, an exact name before a prefix, and among
    // several prefix matches the last listed. No match, or an empty name, gives the default
    // printer.
    QTest::addColumn<QString>("printerName");
    QTest::addColumn<QString>("copiesPrinterName");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QList<int>>("copyCounts");
    const QString title = QStringLiteral("Testiraportti");
    const QString copy = QStringLiteral("Testiraportti (kopio)");
    // "HP" begins both "HP-A" and "hp-b": the later one in the list wins.
    QTest::newRow("prefix in another case") << "HP" << "" << 0 << QStringList{"hp-b"} << QStringList{title}
                                            << QList<int>{1};
    QTest::newRow("no match uses the default") << "Canon" << "" << 0 << QStringList{"Oletus"}
                                               << QStringList{title} << QList<int>{1};
    QTest::newRow("empty name uses the default") << "" << "" << 0 << QStringList{"Oletus"} << QStringList{title}
                                                 << QList<int>{1};
    // A copy count above 0 adds a second job, named with "(kopio)" and printed that many times on
    // the copies printer. With no copies printer name, that job goes to the default printer.
    QTest::newRow("two extra copies") << "HP" << "hp-a" << 2 << QStringList{"hp-b", "HP-A"}
                                      << QStringList{title, copy} << QList<int>{1, 2};
    QTest::newRow("copies on the default printer") << "hp-a" << "" << 1 << QStringList{"HP-A", "Oletus"}
                                                   << QStringList{title, copy} << QList<int>{1, 1};
    // "PDF" is a whole name and begins "PDF2", listed after it.
    QTest::newRow("exact name before a longer one") << "PDF" << "" << 0 << QStringList{"PDF"} << QStringList{title}
                                                    << QList<int>{1};
    QTest::newRow("exact names of both jobs") << "PDF2" << "PDF" << 2 << QStringList{"PDF2", "PDF"}
                                              << QStringList{title, copy} << QList<int>{1, 2};
    QTest::newRow("prefix of two names") << "pd" << "" << 0 << QStringList{"PDF2"} << QStringList{title}
                                         << QList<int>{1};
}

void TestPrintPreviewDialog::printOnNamedPrinters()
{
    QFETCH(QString, printerName);
    QFETCH(QString, copiesPrinterName);
    QFETCH(int, copies);
    QFETCH(QStringList, printers);
    QFETCH(QStringList, documents);
    QFETCH(QList<int>, copyCounts);
    // Five printers, with the first as the default; each job's file is written in the temporary
    // folder.
    FakePrinterCatalogue catalogue(m_folder->path(), {QStringLiteral("Oletus"), QStringLiteral("HP-A"),
                                                      QStringLiteral("hp-b"), QStringLiteral("PDF"),
                                                      QStringLiteral("PDF2")},
                                   QStringLiteral("Oletus"));
    ModalAnswerer answerer(QMessageBox::Ok);
    PagesModel model;
    auto dialog = makeDialog(&model);
    dialog->setPrinterName(printerName);
    dialog->setCopiesPrinterName(copiesPrinterName);
    dialog->setNumberOfCopies(copies);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    // Twice: the copies' name and count hold for their own job only.
    for (int round = 0; round < 2; ++round) {
        // Cleared each round, so every round's jobs are counted alone.
        catalogue.clearJobs();
        // F9 is expected to print with no message box.
        QTest::keyClick(dialog.get(), Qt::Key_F9);
        QVERIFY(answerer.messages().isEmpty());
        QCOMPARE(catalogue.jobs().size(), printers.size());
        for (int i = 0; i < printers.size(); ++i) {
            const FakePrinterCatalogue::Job &job = catalogue.jobs().at(i);
            QCOMPARE(job.printerName, printers.at(i));
            QCOMPARE(job.documentName, documents.at(i));
            QCOMPARE(job.copies, copyCounts.at(i));
            QCOMPARE(pdfInfo(job.fileName, QStringLiteral("Title")), documents.at(i));
            // Each job holds all three pages.
            QCOMPARE(pdfInfo(job.fileName, QStringLiteral("Pages")), QStringLiteral("3"));
            QVERIFY(pdfText(job.fileName).contains(QStringLiteral("Testiraportti sivu 3")));
        }
    }
}

void TestPrintPreviewDialog::noPrinters()
{
    // No printers and no default printer.
    FakePrinterCatalogue catalogue(m_folder->path(), {}, QString());
    ModalAnswerer answerer(QMessageBox::Ok);
    PagesModel model;
    auto dialog = makeDialog(&model);
    // Copies are asked for, yet no job of any kind is made.
    dialog->setNumberOfCopies(2);
    windowAction(dialog.get(), QStringLiteral("Tulosta"))->trigger();
    QCOMPARE(answerer.messages().size(), 1);
    QCOMPARE(answerer.messages().at(0).text, QStringLiteral("Yhtään tulostinta ei ole asennettu."));
    QCOMPARE(answerer.messages().at(0).icon, QMessageBox::Information);
    QCOMPARE(answerer.messages().at(0).title, QStringLiteral("Tulosteen esikatselu"));
    QVERIFY(catalogue.jobs().isEmpty());
    // No job was recorded and no PDF was left in the folder.
    QVERIFY(QDir(m_folder->path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

namespace {

// F9 in the window, active again after any box that closed.
void pressF9(QWidget *window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F9);
}

} // namespace

void TestPrintPreviewDialog::noDefaultPrinter()
{
    // Two printers, but no default.
    FakePrinterCatalogue catalogue(m_folder->path(), {QStringLiteral("PDF"), QStringLiteral("PDF2")}, QString());
    ModalAnswerer answerer(QMessageBox::Ok);
    PagesModel model;
    auto dialog = makeDialog(&model);
    dialog->setNumberOfCopies(2);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    const QString noDefault = QStringLiteral(
        "Järjestelmään ei ole asetettu oletustulostinta. Valitse tulostin kohdassa "
        "Muokkaa > Tulostusasetukset > Tulostimet tai aseta järjestelmään oletustulostin.");

    // "Oletustulostin" in the settings, and a printer that has gone: both
    // stand for the default printer, which the system lacks.
    for (const QString &stored : {QString(), QStringLiteral("Canon")}) {
        // Cleared each round, so only that round's text is compared.
        answerer.clear();
        dialog->setPrinterName(stored);
        pressF9(dialog.get());
        QCOMPARE(answerer.texts(), QStringList{noDefault});
        QCOMPARE(answerer.messages().at(0).icon, QMessageBox::Information);
        QVERIFY(catalogue.jobs().isEmpty());
    }

    // A print queue that cannot be opened fails its job; the next jobs
    // still get their own printer, name and copy count.
    catalogue.setUnreachable({QStringLiteral("PDF2")});
    answerer.clear();
    QStringList shown;
    // The failed open is expected in a ScriptErrorDialog; any other window is recorded with a
    // marker.
    answerer.queueHandler([&shown](QWidget *modal) {
        auto *errors = qobject_cast<ScriptErrorDialog *>(modal);
        shown << (errors ? errors->findChild<QTextEdit *>()->toPlainText() : QStringLiteral("toinen ikkuna"));
        static_cast<QDialog *>(modal)->accept();
    });
    dialog->setPrinterName(QStringLiteral("PDF2"));
    // With no copies, only the failing job runs.
    dialog->setNumberOfCopies(0);
    pressF9(dialog.get());
    QTRY_COMPARE(shown.size(), 1);
    // The open failure shows in the script error window, not in a message box.
    QVERIFY2(shown.at(0).contains(QStringLiteral("Tulostimen avaaminen epäonnistui")), qPrintable(shown.at(0)));

    // With the queue reachable again, the next run prints both jobs, each on its own printer.
    catalogue.setUnreachable({});
    catalogue.clearJobs();
    dialog->setPrinterName(QStringLiteral("PDF"));
    dialog->setCopiesPrinterName(QStringLiteral("PDF2"));
    dialog->setNumberOfCopies(2);
    pressF9(dialog.get());
    QCOMPARE(catalogue.jobs().size(), 2);
    const QStringList names{"PDF", "PDF2"};
    const QStringList documents{"Testiraportti", "Testiraportti (kopio)"};
    const QList<int> counts{1, 2};
    for (int i = 0; i < 2; ++i) {
        const FakePrinterCatalogue::Job &job = catalogue.jobs().at(i);
        QCOMPARE(job.printerName, names.at(i));
        QCOMPARE(job.documentName, documents.at(i));
        QCOMPARE(job.copies, counts.at(i));
        QCOMPARE(pdfInfo(job.fileName, QStringLiteral("Title")), documents.at(i));
    }
    // A short wait makes sure no late error window comes with the successful run.
    QTest::qWait(50);
    QCOMPARE(shown.size(), 1);
    QVERIFY(answerer.messages().isEmpty());
}

void TestPrintPreviewDialog::printDialogPageRange()
{
    // One printer, which is also the default.
    FakePrinterCatalogue catalogue(m_folder->path(), {QStringLiteral("HP-A")}, QStringLiteral("HP-A"));
    ModalAnswerer answerer(QMessageBox::Ok);
    PagesModel model;
    auto dialog = makeDialog(&model);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // Ctrl+P prints every page.
    QTest::keySequence(dialog.get(), QKeySequence(Qt::CTRL + Qt::Key_P));
    QCOMPARE(catalogue.jobs().size(), 1);
    QCOMPARE(pdfInfo(catalogue.jobs().at(0).fileName, QStringLiteral("Pages")), QStringLiteral("3"));
    catalogue.clearJobs();
    // Ctrl+T opens the print dialog. The handler checks its page range of 1 to 3, picks pages 2 to
    // 3 and accepts.
    answerer.queueHandler([](QWidget *modal) {
        auto *printDialog = qobject_cast<QPrintDialog *>(modal);
        QVERIFY(printDialog);
        QCOMPARE(printDialog->minPage(), 1);
        QCOMPARE(printDialog->maxPage(), 3);
        printDialog->setPrintRange(QAbstractPrintDialog::PageRange);
        printDialog->setFromTo(2, 3);
        printDialog->done(QDialog::Accepted);
    });
    QTest::keySequence(dialog.get(), QKeySequence(Qt::CTRL + Qt::Key_T));
    QCOMPARE(catalogue.jobs().size(), 1);
    const QString ranged = catalogue.jobs().at(0).fileName;
    QCOMPARE(pdfInfo(ranged, QStringLiteral("Pages")), QStringLiteral("2"));
    QString text = pdfText(ranged);
    // Page 1 is left out of the ranged job.
    QVERIFY(!text.contains(QStringLiteral("sivu 1")));
    QVERIFY(text.contains(QStringLiteral("sivu 2")));
    QVERIFY(text.contains(QStringLiteral("sivu 3")));

    // The range held for that run only.
    windowAction(dialog.get(), QStringLiteral("Tulosta"))->trigger();
    QCOMPARE(catalogue.jobs().size(), 2);
    QCOMPARE(pdfInfo(catalogue.jobs().at(1).fileName, QStringLiteral("Pages")), QStringLiteral("3"));
    QVERIFY(answerer.messages().isEmpty());
}

void TestPrintPreviewDialog::closeWritesWindowSettings()
{
    {
        PrintPreviewDialog dialog(m_registry.get());
        // Index 7 and a size of 700 by 520 are the values to be stored on close.
        dialog.findChild<QComboBox *>(QStringLiteral("zoomComboBox"))->setCurrentIndex(7);
        dialog.resize(700, 520);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Ctrl+W closes the window, which writes its zoom and geometry.
        QTest::keySequence(&dialog, QKeySequence(Qt::CTRL + Qt::Key_W));
        QVERIFY(!dialog.isVisible());
    }
    QSettings *settings = m_registry->appSettings();
    QCOMPARE(settings->value(QStringLiteral("printPreviewWindow/zoom")).toInt(), 7);
    QVERIFY(settings->contains(QStringLiteral("printPreviewWindow/geometry")));
    // The settings group is left at the top level for later readers.
    QVERIFY(settings->group().isEmpty());
    // A new window reads both values back.
    PrintPreviewDialog again(m_registry.get());
    QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("zoomComboBox"))->currentIndex(), 7);
    QCOMPARE(again.size(), QSize(700, 520));
}

QTEST_MAIN(TestPrintPreviewDialog)
#include "tst_printpreviewdialog.moc"
