#include "core/invoice.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "gui/workflow/exportdialog.h"
#include "gui/workflow/finvoicedialog.h"
#include "tests/gui/support/testcompany.h"

#include <QCheckBox>
#include <QDir>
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

private:
    static bool save(QWidget *widget, const QString &name);

    QTranslator m_translator;
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_model;
    Invoice m_sample;
};

void ShotExportDialog::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Qt's own buttons in Finnish, as the program shows them.
    if (loadQtTranslation(&m_translator, QLocale()))
        QCoreApplication::installTranslator(&m_translator);
    m_company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    QVERIFY(qputenv("HOME", m_company->folder().toLocal8Bit()));
    QVERIFY(qputenv("XDG_CONFIG_HOME", m_company->folder().toLocal8Bit()));
    m_registry = std::make_unique<Registry>();
    m_model = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_model.get()));
    std::unique_ptr<Query> query(m_registry->database()->query());
    const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Rakennus Oy Virtanen"));
    QVERIFY(m_registry->fetchCustomers(query.get()));
    const int id = TestCompany::addInvoice(query.get(), 112, customer, QDate::currentDate(),
                                           QDate::currentDate().addDays(14), 18600, 18600);
    QVERIFY(query->fetchInvoiceDetails(id) && query->next());
    query->invoiceDetails(&m_sample);
    Settings *settings = m_registry->settings();
    settings->setProperty(QStringLiteral("finvoice/senderId"), QStringLiteral("003712345671"));
    settings->setProperty(QStringLiteral("finvoice/intermediatorId"), QStringLiteral("HELSFIHH"));
    settings->setProperty(QStringLiteral("finvoice/xmlSchema"), QStringLiteral("Finvoice3.0"));
}

bool ShotExportDialog::save(QWidget *widget, const QString &name)
{
    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    if (!QDir().mkpath(folder))
        return false;
    const QPixmap shot = widget->screen()->grabWindow(widget->winId());
    return !shot.isNull() && shot.save(folder + QLatin1Char('/') + name);
}

void ShotExportDialog::exportDialog()
{
    ExportDialog dialog(m_registry.get());
    dialog.setSampleInvoice(&m_sample);
    dialog.findChild<QCheckBox *>(QStringLiteral("finvoiceCheckBox"))->setChecked(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(save(&dialog, QStringLiteral("exportdialog-pdf.png")));
    auto *toolBox = dialog.findChild<QToolBox *>(QStringLiteral("toolBox"));
    toolBox->setCurrentIndex(1);
    QTest::qWait(600);
    QVERIFY(save(&dialog, QStringLiteral("exportdialog-finvoice.png")));
    dialog.reject();
}

void ShotExportDialog::finvoiceDialog()
{
    FinvoiceDialog dialog(m_registry.get());
    QVERIFY(dialog.loadScript());
    dialog.findChild<QPushButton *>(QStringLiteral("editPushButton"))->setChecked(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(save(&dialog, QStringLiteral("finvoicedialog.png")));
    dialog.reject();
}

QTEST_MAIN(ShotExportDialog)
#include "shot_exportdialog.moc"
