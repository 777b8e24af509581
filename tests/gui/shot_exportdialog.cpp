/*
 * Seeds a shared ShotCompany with one customer, a sample invoice numbered 112 and Finvoice sender
 * settings. It captures the export dialog's two option pages, the Finvoice script editor, and the
 * findings window raised when the sender id is emptied. initTestCase runs first and fills
 * m_sample, which every export dialog here takes as its sample invoice. The last slot goes through
 * the real OK button, so the modal findings window appears inside that click and is handled by a
 * callback queued on ModalAnswerer.
 */
#include "core/invoice.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "gui/widgets/scripterrordialog.h"
#include "gui/workflow/exportdialog.h"
#include "gui/workflow/finvoicedialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/shotcompany.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScreen>
#include <QToolBox>
#include <QTranslator>
#include <QtTest>

// The export dialog (both option pages) and the Finvoice script editor on a
// real X server (run under xvfb-run), saved as build artefacts for a person
// to look at.
class ShotExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportDialog();
    void finvoiceDialog();
    void findingsOfIncompleteCompany();

private:
    ShotCompany m_shot;
    Invoice m_sample;
};

void ShotExportDialog::initTestCase()
{
    QVERIFY(m_shot.open());
    std::unique_ptr<Query> query(m_shot.registry.database()->query());
    const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Rakennus Oy Virtanen"));
    // The customers are fetched again after the insert, so the registry's list includes the new
    // customer before the invoice and the dialogs refer to it.
    QVERIFY(m_shot.registry.fetchCustomers(query.get()));
    const int id = TestCompany::addInvoice(query.get(), 112, customer, QDate::currentDate(),
                                           QDate::currentDate().addDays(14), 18600, 18600);
    // next() moves onto the fetched row, and invoiceDetails reads from that row, so both checks
    // must pass first.
    QVERIFY(query->fetchInvoiceDetails(id) && query->next());
    query->invoiceDetails(&m_sample);
    Settings *settings = m_shot.registry.settings();
    settings->setProperty(QStringLiteral("finvoice/senderId"), QStringLiteral("003712345671"));
    settings->setProperty(QStringLiteral("finvoice/intermediatorId"), QStringLiteral("HELSFIHH"));
    settings->setProperty(QStringLiteral("finvoice/xmlSchema"), QStringLiteral("Finvoice3.0"));
}


void ShotExportDialog::exportDialog()
{
    ExportDialog dialog(&m_shot.registry);
    dialog.setSampleInvoice(&m_sample);
    dialog.findChild<QCheckBox *>(QStringLiteral("finvoiceCheckBox"))->setChecked(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("exportdialog-pdf.png")));
    auto *toolBox = dialog.findChild<QToolBox *>(QStringLiteral("toolBox"));
    // Index 1 is the tool box's second page, and the longer wait lets the page switch finish
    // before the second grab.
    toolBox->setCurrentIndex(1);
    QTest::qWait(600);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("exportdialog-finvoice.png")));
    dialog.reject();
}

void ShotExportDialog::finvoiceDialog()
{
    FinvoiceDialog dialog(&m_shot.registry);
    QVERIFY(dialog.loadScript());
    dialog.findChild<QPushButton *>(QStringLiteral("editPushButton"))->setChecked(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("finvoicedialog.png")));
    dialog.reject();
}

// What the validator finds in the Finvoice message of a company that has
// not entered its own e-invoice address.
void ShotExportDialog::findingsOfIncompleteCompany()
{
    QTemporaryDir folder;
    ExportDialog dialog(&m_shot.registry);
    dialog.setSampleInvoice(&m_sample);
    // Only Finvoice output is left on, written into the temporary folder and not opened
    // afterwards. The folder is removed when the slot returns.
    dialog.findChild<QCheckBox *>(QStringLiteral("pdfCheckBox"))->setChecked(false);
    dialog.findChild<QCheckBox *>(QStringLiteral("finvoiceCheckBox"))->setChecked(true);
    dialog.findChild<QCheckBox *>(QStringLiteral("openXmlDirCheckBox"))->setChecked(false);
    dialog.findChild<QLineEdit *>(QStringLiteral("xmlDirectoryLineEdit"))->setText(folder.path());
    dialog.findChild<QLineEdit *>(QStringLiteral("senderIdLineEdit"))->clear();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    ModalAnswerer answerer;
    bool saved = false;
    // The handler is queued before the click because the click does not return until the modal
    // window closes, and the handler grabs that window and rejects it, which ends the wait. A
    // failing QVERIFY here only leaves the lambda, so saved stays false and the check after the
    // click fails.
    answerer.queueHandler([&saved](QWidget *modal) {
        QVERIFY(qobject_cast<ScriptErrorDialog *>(modal));
        QVERIFY(QTest::qWaitForWindowExposed(modal));
        QTest::qWait(400);
        saved = ShotCompany::save(modal, QStringLiteral("exportdialog-findings.png"));
        static_cast<QDialog *>(modal)->reject();
    });
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    QVERIFY(saved);
}

QTEST_MAIN(ShotExportDialog)
#include "shot_exportdialog.moc"
