/*
 * Tests the Kronel import dialog against a company database, on SQLite and, where the environment
 * allows, on PostgreSQL. Each test builds a Fixture with setUp and then constructs a KronelDialog,
 * which reads the folder remembered in the application settings as it is built. A ModalAnswerer,
 * made afresh for every test, answers each message box and keeps its texts for the checks. The
 * tests work the dialog's KronelTableModel directly, or through key clicks on the table view,
 * whose sort proxy means source indexes must be mapped. They then read back stored invoices,
 * invoice rows and the settings record.
 */
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/widgets/customerdialog.h"
#include "gui/widgets/productdialog.h"
#include "gui/workflow/kroneldialog.h"
#include "gui/workflow/kroneltablemodel.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <unistd.h>

// The Kronel import on a real company database: the entries of a folder of
// export files, their mappings to customers and products, the status line,
// the pickers, and the invoices made in one transaction by each detail mode.
class TestKronelDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void backends_data();
    void readsFolder();
    void rereadingGivesTheSame();
    void unreadableFileIsNamed();
    void createsInvoices_data();
    void createsInvoices();
    void detailModes_data();
    void detailModes();
    void faultyEntries();
    void totalsPastThirtyTwoBits_data();
    void totalsPastThirtyTwoBits();
    void invoiceTotalLimit_data();
    void invoiceTotalLimit();
    void questions_data();
    void questions();
    // Reuses the shared backend column, so this test runs once per backend, like createsInvoices.
    void failureLeavesNoInvoice_data() { backends_data(); }
    void failureLeavesNoInvoice();
    void editingMappings();
    void pickersFromKeys();
    void checkCommands();
    void mappingsInSettings();
    void settingsKept();

private:
    // Holds everything one test needs, on the stack of that test. Members are destroyed in reverse
    // order, so the query goes first, then the main model, then the registry whose database made
    // the query, and the company last.
    struct Fixture {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        std::unique_ptr<MainModel> model;
        std::unique_ptr<Query> query;
        // Database ids filled in by setUp; they stay -1 only when setUp fails before reaching
        // them.
        int aakkonen = -1;
        int bertta = -1;
        int design = -1;
        int install = -1;
        // The Kronel folder under the company's own folder. Tests that need other files make
        // sibling folders and point the remembered directory at them instead.
        QString folder;
    };
    // Customers Aakkonen Oy (own reference and terms) and Bertta Ky, the
    // products Suunnittelu and Asennus, an invoice numbered 57, and a folder
    // of two Kronel files remembered as the dialog's folder.
    bool setUp(Fixture &fixture, const QString &backend);

    // Made in init and reset in cleanup, so answers queued or messages recorded in one test never
    // reach the next.
    std::unique_ptr<ModalAnswerer> m_answerer;
};

// Needs a "backend" data column and must open a test function body: QFETCH declares the variable,
// and QVERIFY returns from the enclosing function on failure. PostgreSQL rows pass through
// REQUIRE_POSTGRESQL before any database is touched.
#define OPEN_FIXTURE(fixture)                                                                                          \
    QFETCH(QString, backend);                                                                                          \
    if (backend == QLatin1String("postgresql"))                                                                        \
        REQUIRE_POSTGRESQL();                                                                                          \
    Fixture fixture;                                                                                                   \
    QVERIFY(setUp(fixture, backend))

namespace {

// Every file written here starts with this header. faultyEntries shows that a file lacking the
// header is refused as a whole and named in a warning.
const QByteArray header("Kronel 3.2 - tuntikirjaukset\nAikav\xe4li 1.3.2020 - 30.4.2020\n\nKaikki asiakkaat\n\n");

// A failed write only logs a warning. A test that depends on the file then fails on its row counts
// or totals rather than here.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // The whole content must be written, not only some of it, or the warning is given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning() << "cannot write" << fileName;
}

// One tab-separated line of five fields, ended with CR LF as in the export files. The minutes are
// raw bytes, so a test can write text the reader cannot take, such as "1h30".
QByteArray entry(const char *customer, const char *workType, const char *start, const char *end,
                 const QByteArray &minutes)
{
    // The char pointers join onto the QByteArray one by one. Empty start or end strings still
    // leave their tab separators in place.
    return QByteArray(customer) + '\t' + workType + '\t' + start + '\t' + end + '\t' + minutes + "\r\n";
}

// Takes long long so that values past the int range, and negative ones, reach the file as written.
// For example, 2147483647 is written as those ten digits.
QByteArray entry(const char *customer, const char *workType, const char *start, const char *end, long long minutes)
{
    return entry(customer, workType, start, end, QByteArray::number(minutes));
}

// Clicks OK as the user would, so the dialog's whole accept path runs: the question about how many
// invoices, then the invoices themselves.
void clickOk(KronelDialog &dialog)
{
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

// The status line's text. The tests compare it whole, including the parts about selections and
// invalid rows.
QString status(KronelDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
}

// The entry table. Its model is a QSortFilterProxyModel over the KronelTableModel, so source
// indexes go through mapFromSource before they are selected or made current.
QTableView *table(KronelDialog &dialog)
{
    return dialog.findChild<QTableView *>(QStringLiteral("entryTableView"));
}

// The model row of the first entry of that Kronel customer and work type.
int rowOf(KronelTableModel *model, const QString &customer, const QString &workType)
{
    // The names are compared exactly, so "bertta ky" and "Bertta Ky" are different keys here,
    // although the model matches them to one customer.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->entry(row)->sourceCustomerName == customer && model->entry(row)->workType == workType)
            return row;
    }
    // -1 when no entry matches. Only readsFolder checks for it before using the row.
    return -1;
}

} // namespace

void TestKronelDialog::initTestCase()
{
    // The expected texts assume the Finnish default locale, such as the dates "02.03.2020 08.00"
    // and the message wording.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestKronelDialog::init()
{
    // The default answer is No, so a question a test did not expect declines instead of creating
    // invoices. Tests that need Yes queue it before clicking OK.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestKronelDialog::cleanup()
{
    m_answerer.reset();
}

void TestKronelDialog::backends_data()
{
    // The data column shared by every test that runs on both backends; each row names one backend.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

bool TestKronelDialog::setUp(Fixture &fixture, const QString &backend)
{
    // The company is opened with both the registry and the main model. Any step that fails returns
    // false, so the caller's QVERIFY stops the test there.
    fixture.company = std::make_unique<TestCompany>(backend);
    fixture.registry = std::make_unique<Registry>();
    fixture.model = std::make_unique<MainModel>(fixture.registry.get());
    if (!fixture.company->open(fixture.registry.get(), fixture.model.get()))
        return false;
    Registry *registry = fixture.registry.get();
    // The fixture owns this query; setUp saves the customers, products and the invoice through it,
    // and the tests read stored invoices with it.
    fixture.query.reset(registry->database()->query());
    Query *query = fixture.query.get();

    struct CustomerRow {
        int number;
        const char *name, *referenceNumber, *paymentTerms;
    };
    QList<int> customerIds;
    // Aakkonen Oy has its own reference and terms; Bertta Ky has empty ones. This is why
    // createsInvoices sees Bertta's invoice fall back on the template reference and the default
    // terms.
    for (const CustomerRow &row : {CustomerRow{1, "Aakkonen Oy", "12345672", "7 päivää netto"},
                                   CustomerRow{2, "Bertta Ky", "", ""}}) {
        Customer customer;
        customer.clear();
        customer.number = row.number;
        customer.name = QString::fromUtf8(row.name);
        customer.referenceNumber = QString::fromUtf8(row.referenceNumber);
        customer.paymentTerms = QString::fromUtf8(row.paymentTerms);
        if (!query->saveCustomer(&customer))
            return false;
        // saveCustomer fills in the id, so the ids are collected in the order of the rows above.
        customerIds << customer.id;
    }
    fixture.aakkonen = customerIds.at(0);
    fixture.bertta = customerIds.at(1);

    struct ProductRow {
        const char *number, *name;
        long long amount;
    };
    QList<int> productIds;
    // Prices are in ten-thousandths of a euro: 500000 is 50,00 € an hour for Suunnittelu and
    // 400000 is 40,00 € for Asennus. The invoice rows' quantities use the same scale for hours.
    for (const ProductRow &row : {ProductRow{"P1", "Suunnittelu", 500000}, ProductRow{"P2", "Asennus", 400000}}) {
        Product product;
        product.number = QString::fromLatin1(row.number);
        product.name = QString::fromLatin1(row.name);
        product.unitCode = QStringLiteral("h");
        product.amount = row.amount;
        // 2400 is 24 %, added on top of the price because vatExcluded is set; the expected totals
        // in createsInvoices and invoiceTotalLimit rely on this.
        product.vatRate = 2400;
        product.vatExcluded = true;
        if (!query->saveProduct(&product))
            return false;
        productIds << product.id;
    }
    fixture.design = productIds.at(0);
    fixture.install = productIds.at(1);
    // Fetched after the saves, so the registry's lists hold the new customers and products that
    // the dialog matches the Kronel names against.
    if (!registry->fetchCustomers(query) || !registry->fetchProducts(query))
        return false;
    // Invoice 57 makes the dialog's invoices take the numbers 58 and 59 in createsInvoices.
    if (TestCompany::addInvoice(query, 57, fixture.bertta, QDate(2020, 1, 1), QDate(2020, 1, 2), 0, 0) < 0)
        return false;

    Settings *settings = registry->settings();
    // The default terms of 14 days apply to Bertta Ky, who has no terms of its own, giving a due
    // date of today plus 14 days.
    settings->setProperty(QStringLiteral("settings/paymentTerms"), QStringLiteral("14 päivää netto"));
    settings->setProperty(QStringLiteral("settings/interestOnArrears"), 800);
    settings->removeProperty(QStringLiteral("settings/referenceNumberTemplate"));
    settings->removeProperty(QStringLiteral("settings/referenceNumberSuffix"));
    // "{I}" is replaced by the invoice number, giving "Lasku 58" in the property t1 of Aakkonen's
    // invoice.
    settings->setProperty(QStringLiteral("invoiceForm/noticeText1"), QStringLiteral("Lasku {I}"));
    settings->removeProperty(QStringLiteral("invoiceForm/noticeText2"));
    // Clears any stored Kronel mappings and detail modes, so every test starts from automatic name
    // matches only.
    settings->removeProperties(QStringLiteral("kronel/"));

    // The second file: one entry of a known customer without a product,
    // one more of Aakkonen, and a line of four fields.
    fixture.folder = fixture.company->folder() + QStringLiteral("/kronel");
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(fixture.folder))
        return false;
    // Five entries: Aakkonen's Suunnittelu 90, Asennus 30 and Suunnittelu 30 on 15.4., Bertta's
    // "asennus" 61 minutes matched only by letter case, and a customer with no match.
    writeFile(fixture.folder + QStringLiteral("/a.krn"),
              header + entry("Aakkonen Oy", "Suunnittelu", "2.3.2020 8.00", "2.3.2020 9.30", 90)
                  + entry("Aakkonen Oy", "Asennus", "2.3.2020 10.00", "2.3.2020 10.30", 30)
                  + entry("Aakkonen Oy", "Suunnittelu", "15.4.2020 8.00", "15.4.2020 8.30", 30)
                  + entry("bertta ky", "asennus", "3.3.2020 12.00", "3.3.2020 13.01", 61)
                  + entry("Tuntematon Oy", "Suunnittelu", "4.3.2020 8.00", "4.3.2020 8.45", 45));
    // The empty line and the line of four fields make no row, so b.krn adds two rows: 5 + 2 = 7
    // rows in readsFolder. The minutes total 90 + 30 + 30 + 61 + 45 + 15 + 30 = 301, shown as
    // 5:01.
    writeFile(fixture.folder + QStringLiteral("/b.krn"),
              header + entry("bertta ky", "Siivous", "4.3.2020 12.00", "4.3.2020 12.15", 15) + "\r\n"
                  + entry("Aakkonen Oy", "Suunnittelu", "2.3.2020 13.00", "2.3.2020 13.30", 30)
                  + "Aakkonen Oy\tSuunnittelu\t2.3.2020 14.00\t2.3.2020 15.00\r\n");
    // The dialog reads this remembered folder when it is constructed, which is why no test has to
    // point it at the files.
    registry->appSettings()->setValue(QStringLiteral("kronelDialog/directory"), fixture.folder);
    return true;
}

void TestKronelDialog::readsFolder()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    KronelDialog dialog(fixture.registry.get());
    KronelTableModel *model = dialog.model();

    // The line edit shows the folder with the platform's separators, while the setting keeps it as
    // written.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("directoryLineEdit"))->text(),
             QDir::toNativeSeparators(fixture.folder));
    // Seven entry rows, two of them invalid, and eight columns whose headers follow in order.
    QCOMPARE(model->rowCount(), 7);
    QCOMPARE(model->columnCount(), 8);
    const QStringList headers{"Asiakas (Kronel)", "Asiakas (Norvela)", "Työtyyppi", "Tuote",
                              "Alkamisaika", "Päättymisaika", "Työaika", "Erittely"};
    for (int column = 0; column < headers.size(); ++column)
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), headers.at(column));
    // There is no vertical header text at all, so the row numbers come from the view itself.
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());

    // Files in name order, entries in file order.
    const QModelIndex first = model->index(0, 0);
    QCOMPARE(model->data(first).toString(), QStringLiteral("Aakkonen Oy"));
    QCOMPARE(model->data(first, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("Aakkonen Oy"));
    // The edit role gives the number a user types to remap the row: customer 1 here, and product
    // P1 in the product column.
    QCOMPARE(model->data(model->index(0, 1), Qt::EditRole).toString(), QStringLiteral("1"));
    QCOMPARE(model->data(model->index(0, 3), Qt::EditRole).toString(), QStringLiteral("P1"));
    QCOMPARE(model->data(model->index(0, 4)).toString(), QStringLiteral("02.03.2020 08.00"));
    QCOMPARE(model->data(model->index(0, 5)).toString(), QStringLiteral("02.03.2020 09.30"));
    // 90 minutes are shown as hours and minutes, 1:30; the user role keeps the raw minutes, which
    // sorting and the totals use.
    QCOMPARE(model->data(model->index(0, 6)).toString(), QStringLiteral("1:30"));
    QCOMPARE(model->data(model->index(0, 6), Qt::UserRole).toInt(), 90);
    QCOMPARE(model->data(model->index(0, 6), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model->data(model->index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model->data(model->index(0, 7)).toString(), QStringLiteral("Ei erittelyä"));
    QCOMPARE(model->data(model->index(0, 4), Qt::UserRole).toDateTime(), QDateTime(QDate(2020, 3, 2), QTime(8, 0)));
    // Only the first column carries the check box and only the customer column is editable; the
    // work type can neither be edited nor checked.
    QCOMPARE(int(model->flags(model->index(0, 0))),
             int(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    QCOMPARE(int(model->flags(model->index(0, 1))), int(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled));
    QCOMPARE(int(model->flags(model->index(0, 2))), int(Qt::ItemIsSelectable | Qt::ItemIsEnabled));

    // Names differing in letter case only are matched and kept as written.
    const int bertta = rowOf(model, QStringLiteral("bertta ky"), QStringLiteral("asennus"));
    // "bertta ky" and "asennus" match Bertta Ky and Asennus although only their letter case
    // differs. A matched row gets no background at all, not even the warning colour.
    QCOMPARE(model->data(model->index(bertta, 1)).toString(), QStringLiteral("Bertta Ky"));
    QCOMPARE(model->data(model->index(bertta, 3)).toString(), QStringLiteral("Asennus"));
    QVERIFY(!model->data(model->index(bertta, 0), Qt::BackgroundRole).isValid());

    // Without customer or without product: highlighted in every column.
    const QColor warning(248, 224, 224);
    // Tuntematon Oy has no customer and Siivous no product; either gap is enough to highlight the
    // row. These two rows make the count of 2 below.
    for (const auto &names : {qMakePair(QStringLiteral("Tuntematon Oy"), QStringLiteral("Suunnittelu")),
                              qMakePair(QStringLiteral("bertta ky"), QStringLiteral("Siivous"))}) {
        const int row = rowOf(model, names.first, names.second);
        QVERIFY(row >= 0);
        for (int column = 0; column < 8; ++column)
            QCOMPARE(model->data(model->index(row, column), Qt::BackgroundRole).value<QBrush>().color(), warning);
    }
    QVERIFY(model->data(model->index(rowOf(model, QStringLiteral("Tuntematon Oy"), QStringLiteral("Suunnittelu")), 1))
                .isNull());

    QCOMPARE(model->totalMinutes(), 301LL);
    QCOMPARE(model->numberOfInvalidEntries(), 2);
    QCOMPARE(status(dialog), QStringLiteral("Kaikki yhteensä 5:01. Asiakasta tai tuotetta ei ole määritetty 2 riville"));

    // Several cells of one row count that row once.
    QTableView *view = table(dialog);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    view->selectionModel()->select(QItemSelection(proxy->mapFromSource(model->index(0, 0)),
                                                  proxy->mapFromSource(model->index(0, 5))),
                                   QItemSelectionModel::Select);
    view->selectionModel()->select(proxy->mapFromSource(model->index(1, 2)), QItemSelectionModel::Select);
    QCOMPARE(status(dialog), QStringLiteral("Kaikki yhteensä 5:01. Valitut yhteensä 2:00. Asiakasta tai tuotetta ei "
                                            "ole määritetty 2 riville"));
    // Reading a folder whose files are all readable raises no message box.
    QVERIFY(m_answerer->messages().isEmpty());
}

void TestKronelDialog::rereadingGivesTheSame()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    KronelDialog dialog(fixture.registry.get());
    const QString before = status(dialog);
    auto *lineEdit = dialog.findChild<QLineEdit *>(QStringLiteral("directoryLineEdit"));
    // Return in the folder field reads the folder again. The same seven rows and the same status
    // show that entries are not added twice.
    QTest::keyClick(lineEdit, Qt::Key_Return);
    QCOMPARE(dialog.model()->rowCount(), 7);
    QCOMPARE(status(dialog), before);

    // A folder that does not exist falls back on the remembered one.
    lineEdit->setText(fixture.folder + QStringLiteral("/puuttuu"));
    // A missing folder puts the remembered path back in the field, and the rows read before stay
    // as they were.
    QTest::keyClick(lineEdit, Qt::Key_Return);
    QCOMPARE(lineEdit->text(), QDir::toNativeSeparators(fixture.folder));
    QCOMPARE(dialog.model()->rowCount(), 7);
    QCOMPARE(status(dialog), before);

    // Another folder becomes the remembered one.
    const QString other = fixture.company->folder() + QStringLiteral("/tyhja");
    QVERIFY(QDir().mkpath(other));
    lineEdit->setText(other);
    QTest::keyClick(lineEdit, Qt::Key_Return);
    // An empty folder gives no rows, and the status line then drops its part about invalid rows.
    QCOMPARE(dialog.model()->rowCount(), 0);
    QCOMPARE(status(dialog), QStringLiteral("Kaikki yhteensä 0:00"));
    // Only a folder that was read successfully replaces the remembered one.
    QCOMPARE(fixture.registry->appSettings()->value(QStringLiteral("kronelDialog/directory")).toString(), other);
}

void TestKronelDialog::unreadableFileIsNamed()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    const QString unreadable = fixture.folder + QStringLiteral("/c.krn");
    // Running as the superuser, permission bits would not stop the read, so a link to a file whose
    // reading fails stands in for the unreadable file.
    if (::geteuid() == 0) {
        // Permissions do not stop the superuser: a file whose reading fails.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
    } else {
        writeFile(unreadable, header + entry("Aakkonen Oy", "Suunnittelu", "", "", 10));
        // Clearing every permission bit makes opening the file fail for an ordinary user.
        QVERIFY(QFile::setPermissions(unreadable, QFileDevice::Permissions()));
    }

    KronelDialog dialog(fixture.registry.get());
    // The warning comes while the dialog is being constructed and names each file that could not
    // be read, followed by its reason.
    QCOMPARE(m_answerer->messages().size(), 1);
    const ModalAnswerer::Message message = m_answerer->messages().first();
    QVERIFY2(message.text.startsWith(QStringLiteral("Seuraavia tiedostoja ei voitu lukea:\nc.krn: ")),
             qPrintable(message.text));
    QCOMPARE(message.icon, QMessageBox::Warning);
    QCOMPARE(message.title, QStringLiteral("Kronel-aineiston tuonti"));
    // The readable files are all there.
    QCOMPARE(dialog.model()->rowCount(), 7);
    QCOMPARE(dialog.model()->totalMinutes(), 301LL);
}

void TestKronelDialog::createsInvoices_data()
{
    backends_data();
}

void TestKronelDialog::createsInvoices()
{
    OPEN_FIXTURE(fixture);
    Query *query = fixture.query.get();
    const QList<int> before = StoredInvoices::ids(fixture.registry.get());
    KronelDialog dialog(fixture.registry.get());
    dialog.findChild<QLineEdit *>(QStringLiteral("itemTextLineEdit"))->setText(QStringLiteral("Työtunnit"));
    // Answers Yes to the question before any invoice is made. That question is the only message
    // box expected here.
    m_answerer->queueAnswer(QMessageBox::Yes);
    clickOk(dialog);

    // Two invoices, one for Aakkonen Oy and one for Bertta Ky. Tuntematon Oy has no customer and
    // gets no invoice.
    QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Tehdään 2 laskua. Haluatko jatkaa?")});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    QCOMPARE(m_answerer->messages().first().title, QStringLiteral("Kronel-aineiston tuonti"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const QList<int> after = StoredInvoices::ids(fixture.registry.get());
    // The new ids follow the earlier ones in the list, Aakkonen's first and Bertta's second.
    QCOMPARE(after.size(), before.size() + 2);
    const QDate today = QDate::currentDate();

    // "Aakkonen Oy" before "bertta ky": character codes.
    Invoice a;
    QVERIFY(StoredInvoices::fetch(query, after.at(before.size()), &a));
    QCOMPARE(a.customerId, fixture.aakkonen);
    QCOMPARE(a.number, 58);
    QCOMPARE(a.type, 0);
    QCOMPARE(a.date, today);
    QCOMPARE(a.referenceNumber, QStringLiteral("12345672"));
    QCOMPARE(a.paymentTerms, QStringLiteral("7 päivää netto"));
    // The due date comes from the customer's own terms, "7 päivää netto", giving today plus 7
    // days.
    QCOMPARE(a.dueDate, today.addDays(7));
    QCOMPARE(a.interestOnArrears, 800);
    QCOMPARE(a.property(QStringLiteral("t1")).toString(), QStringLiteral("Lasku 58"));
    const QList<InvoiceItem> aItems = StoredInvoices::items(query, a.id);
    QCOMPARE(aItems.size(), 2);
    QCOMPARE(aItems.at(0).productName, QStringLiteral("Asennus"));
    // 5000 is 0,5 h in ten-thousandths of an hour, from the one 30-minute Asennus entry. The
    // Suunnittelu row's 25000 is 90 + 30 + 30 = 150 minutes.
    QCOMPARE(aItems.at(0).quantity, 5000LL);
    QCOMPARE(aItems.at(1).productNumber, QStringLiteral("P1"));
    QCOMPARE(aItems.at(1).quantity, 25000LL); // 150 minutes
    // The text typed in the dialog goes onto each row in this mode.
    QCOMPARE(aItems.at(1).text, QStringLiteral("Työtunnit"));
    QCOMPARE(aItems.at(1).rowNumber, 1);
    QCOMPARE(aItems.at(1).unitCode, QStringLiteral("h"));
    // 0,5 h at 40 € and 2,5 h at 50 €, VAT 24 % added.
    QCOMPARE(a.totalAmount, 17980);
    QCOMPARE(a.balance, 17980);

    // No reference of its own: the template's with its check digit; the
    // default terms.
    Invoice b;
    QVERIFY(StoredInvoices::fetch(query, after.at(before.size() + 1), &b));
    QCOMPARE(b.customerId, fixture.bertta);
    QCOMPARE(b.number, 59);
    QCOMPARE(b.referenceNumber, Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("5900")));
    QCOMPARE(b.paymentTerms, QStringLiteral("14 päivää netto"));
    QCOMPARE(b.dueDate, today.addDays(14));
    const QList<InvoiceItem> bItems = StoredInvoices::items(query, b.id);
    QCOMPARE(bItems.size(), 1); // the entry without a product makes no row
    // 61 minutes give 61 / 60 × 10000 = 10166.67, stored rounded as 10167.
    QCOMPARE(bItems.at(0).quantity, 10167LL);
    // The total is that single row's amount with VAT; Siivous has no product and adds nothing.
    QCOMPARE(b.totalAmount, bItems.at(0).totalAmountVatIncluded());

    // The mappings are in the settings record, automatic matches included.
    const Settings *settings = fixture.registry->settings();
    // Keys are kept in character-code order, capitals first. Customers: "Aakkonen Oy" and then
    // "bertta ky"; Tuntematon Oy has no mapping, so there is no third key.
    QCOMPARE(settings->property(QStringLiteral("kronel/customers/0/key")).toString(), QStringLiteral("Aakkonen Oy"));
    QCOMPARE(settings->property(QStringLiteral("kronel/customers/0/value")).toInt(), fixture.aakkonen);
    QCOMPARE(settings->property(QStringLiteral("kronel/customers/1/key")).toString(), QStringLiteral("bertta ky"));
    QCOMPARE(settings->property(QStringLiteral("kronel/customers/1/value")).toInt(), fixture.bertta);
    QVERIFY(!settings->properties.contains(QStringLiteral("kronel/customers/2/key")));
    // Products: "Asennus", "Suunnittelu", then "asennus", which maps to the same product as
    // "Asennus". Siivous has no mapping, so it is not listed.
    QCOMPARE(settings->property(QStringLiteral("kronel/products/0/key")).toString(), QStringLiteral("Asennus"));
    QCOMPARE(settings->property(QStringLiteral("kronel/products/1/key")).toString(), QStringLiteral("Suunnittelu"));
    QCOMPARE(settings->property(QStringLiteral("kronel/products/2/key")).toString(), QStringLiteral("asennus"));
    QCOMPARE(settings->property(QStringLiteral("kronel/products/2/value")).toInt(), fixture.install);
    QCOMPARE(fixture.registry->appSettings()->value(QStringLiteral("kronelDialog/itemText")).toString(),
             QStringLiteral("Työtunnit"));
}

void TestKronelDialog::detailModes_data()
{
    QTest::addColumn<int>("mode");
    // Model row 0 is Aakkonen's first entry, Suunnittelu 90 minutes on 2.3. at 8.00.
    QTest::addColumn<int>("unchecked"); // the model row the user unchecks, -1 for none
    // Only Aakkonen's invoice is made. Each expected row is its product number, its minutes
    // rounded from the quantity, and its text, in stored order.
    QTest::addColumn<QStringList>("rows"); // product number, minutes, text
    QTest::newRow("0 per product") << 0 << -1
                                   << QStringList{"P2 30 Selite", "P1 150 Selite"};
    // The first entry, 90 minutes of P1, unchecked: its minutes go nowhere.
    QTest::newRow("0 per product, an entry unchecked") << 0 << 0 << QStringList{"P2 30 Selite", "P1 60 Selite"};
    // Per month, March's Suunnittelu sums 90 + 30 minutes, b.krn's entry included, and April's 30
    // makes a row of its own. The rows carry each month's date range as their text.
    QTest::newRow("1 per month") << 1 << -1
                                 << QStringList{"P2 30 1. - 31.3.2020", "P1 120 1. - 31.3.2020",
                                                "P1 30 1. - 30.4.2020"};
    QTest::newRow("1 per month, an entry unchecked")
        << 1 << 0 << QStringList{"P2 30 1. - 31.3.2020", "P1 30 1. - 31.3.2020", "P1 30 1. - 30.4.2020"};
    QTest::newRow("2 per day") << 2 << -1 << QStringList{"P2 30 2.3.2020", "P1 120 2.3.2020", "P1 30 15.4.2020"};
    QTest::newRow("2 per day, an entry unchecked")
        << 2 << 0 << QStringList{"P2 30 2.3.2020", "P1 30 2.3.2020", "P1 30 15.4.2020"};
    // Every entry makes its own row, in time order, with the date and the hours as text. The first
    // is the 90-minute entry at 8.00.
    QTest::newRow("3 every entry") << 3 << -1
                                   << QStringList{"P1 90 2.3.2020 klo 8.00 - 9.30", "P2 30 2.3.2020 klo 10.00 - 10.30",
                                                  "P1 30 2.3.2020 klo 13.00 - 13.30",
                                                  "P1 30 15.4.2020 klo 8.00 - 8.30"};
    QTest::newRow("3 every entry, an entry unchecked")
        << 3 << 0
        << QStringList{"P2 30 2.3.2020 klo 10.00 - 10.30", "P1 30 2.3.2020 klo 13.00 - 13.30",
                       "P1 30 15.4.2020 klo 8.00 - 8.30"};
    // A stored mode outside 0 to 3 gives the same rows as mode 0.
    QTest::newRow("unknown mode as 0") << 7 << -1 << QStringList{"P2 30 Selite", "P1 150 Selite"};
}

void TestKronelDialog::detailModes()
{
    QFETCH(int, mode);
    QFETCH(int, unchecked);
    QFETCH(QStringList, rows);
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    // The mode is stored for the Kronel name "Aakkonen Oy" before the dialog is built, so the
    // model reads it in with the other mappings.
    fixture.registry->settings()->setProperty(QStringLiteral("kronel/details/0/key"), QStringLiteral("Aakkonen Oy"));
    fixture.registry->settings()->setProperty(QStringLiteral("kronel/details/0/value"), mode);
    KronelDialog dialog(fixture.registry.get());
    KronelTableModel *model = dialog.model();
    if (unchecked >= 0) {
        // The user unchecks the entry with the space bar on its check box.
        QTableView *view = table(dialog);
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
        // The current index is set through the proxy, because the space bar acts on the view's
        // current cell.
        view->setCurrentIndex(proxy->mapFromSource(model->index(unchecked, 0)));
        QTest::keyClick(view, Qt::Key_Space);
        // Unchecking by key asks no question, as the empty message list below confirms.
        QCOMPARE(model->data(model->index(unchecked, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(m_answerer->messages().isEmpty());
    }
    // The edit role gives the stored number even when it is out of range, such as 7, while the
    // text comes from detailString for that same number.
    QCOMPARE(model->data(model->index(0, 7), Qt::EditRole).toInt(), mode);
    QCOMPARE(model->data(model->index(0, 7)).toString(), KronelTableModel::detailString(mode));
    model->setItemText(QStringLiteral("Selite"));

    // createInvoice is called outside the OK path here, so the test opens and commits the
    // transaction that OK would otherwise hold around all the invoices.
    Database *database = fixture.registry->database();
    QVERIFY(database->transaction());
    QVERIFY(model->createInvoice(QStringLiteral("Aakkonen Oy"), fixture.query.get()));
    QVERIFY(database->commit());
    const int id = StoredInvoices::ids(fixture.registry.get()).last();
    const QList<InvoiceItem> items = StoredInvoices::items(fixture.query.get(), id);
    QStringList found;
    int total = 0;
    // Quantity back to minutes: 25000 × 60 / 10000 = 150.
    for (const InvoiceItem &item : items) {
        found << QStringLiteral("%1 %2 %3")
                     .arg(item.productNumber)
                     .arg(qRound64(item.quantity * 60.0 / 10000))
                     .arg(item.text);
        total += item.totalAmountVatIncluded();
    }
    QCOMPARE(found, rows);
    Invoice invoice;
    QVERIFY(StoredInvoices::fetch(fixture.query.get(), id, &invoice));
    // The invoice total must equal the sum of its rows with VAT, for every mode and for unchecked
    // entries alike.
    QCOMPARE(invoice.totalAmount, total);
}

// Minutes that cannot be read or are negative, and a file without its
// header: the entries are marked, counted and left unchecked, the file is
// named, and OK makes no row of 0,00 or less out of them.
void TestKronelDialog::faultyEntries()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    const QString folder = fixture.company->folder() + QStringLiteral("/virheet");
    QVERIFY(QDir().mkpath(folder));
    // The four entries hold 60 minutes, unreadable text, a number of fourteen digits, and -30
    // minutes. Only the first is a valid duration.
    writeFile(folder + QStringLiteral("/e.krn"),
              header + entry("Aakkonen Oy", "Suunnittelu", "2.3.2020 8.00", "2.3.2020 9.00", 60)
                  + entry("Aakkonen Oy", "Suunnittelu", "3.3.2020 8.00", "3.3.2020 9.30", QByteArray("1h30"))
                  + entry("Aakkonen Oy", "Asennus", "4.3.2020 8.00", "4.3.2020 9.00", QByteArray("12345678901234"))
                  + entry("Aakkonen Oy", "Asennus", "5.3.2020 8.00", "5.3.2020 8.30", -30));
    // Entries without the header that ends in two empty lines.
    writeFile(folder + QStringLiteral("/f.krn"),
              "Aakkonen Oy\tSuunnittelu\t6.3.2020 8.00\t6.3.2020 9.00\t60\r\n\r\n"
              "Aakkonen Oy\tSuunnittelu\t7.3.2020 8.00\t7.3.2020 9.00\t60\r\n");
    fixture.registry->appSettings()->setValue(QStringLiteral("kronelDialog/directory"), folder);

    KronelDialog dialog(fixture.registry.get());
    KronelTableModel *model = dialog.model();
    // One warning, naming f.krn; e.krn is read despite its faulty entries.
    QCOMPARE(m_answerer->messages().size(), 1);
    const ModalAnswerer::Message warning = m_answerer->messages().first();
    QCOMPARE(warning.text, QStringLiteral("Seuraavia tiedostoja ei voitu lukea:\nf.krn: otsaketta ei voitu lukea, "
                                          "koska sen päättäviä kahta tyhjää riviä ei löytynyt"));
    QCOMPARE(warning.icon, QMessageBox::Warning);

    // Only e.krn gives rows; f.krn gives none, because the whole file was refused.
    QCOMPARE(model->rowCount(), 4);
    const QColor marked(248, 224, 224);
    QVERIFY(!model->data(model->index(0, 0), Qt::BackgroundRole).isValid());
    QCOMPARE(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    for (int row = 1; row < 4; ++row) {
        QCOMPARE(model->data(model->index(row, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        for (int column = 0; column < 8; ++column)
            QCOMPARE(model->data(model->index(row, column), Qt::BackgroundRole).value<QBrush>().color(), marked);
    }
    // The negative duration is shown with its sign: -30 minutes appear as -0:30.
    QCOMPARE(model->data(model->index(3, 6)).toString(), QStringLiteral("-0:30"));
    // Three faulty durations, while no row lacks a customer or product: all four entries are
    // Aakkonen's, with products mapped.
    QCOMPARE(model->numberOfInvalidDurations(), 3);
    QCOMPARE(model->numberOfInvalidEntries(), 0);
    // The total is 60 - 30 = 30 minutes: the negative entry counts toward it, while the two
    // unreadable ones add nothing.
    QCOMPARE(status(dialog), QStringLiteral("Kaikki yhteensä 0:30. Työaika puuttuu tai on virheellinen 3 rivillä; "
                                            "niitä ei laskuteta ilman valintaa"));

    const QList<int> before = StoredInvoices::ids(fixture.registry.get());
    m_answerer->queueAnswer(QMessageBox::Yes);
    // Only the one checked row is invoiced, which gives a single row of 60 minutes, 10000 in
    // ten-thousandths of an hour.
    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QList<int> after = StoredInvoices::ids(fixture.registry.get());
    QCOMPARE(after.size(), before.size() + 1);
    const QList<InvoiceItem> items = StoredInvoices::items(fixture.query.get(), after.last());
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).productNumber, QStringLiteral("P1"));
    QCOMPARE(items.at(0).quantity, 10000LL);

    // Reading the folder again starts the count afresh.
    QTest::keyClick(dialog.findChild<QLineEdit *>(QStringLiteral("directoryLineEdit")), Qt::Key_Return);
    QCOMPARE(model->numberOfInvalidDurations(), 3);
}

void TestKronelDialog::totalsPastThirtyTwoBits_data()
{
    QTest::addColumn<QList<qlonglong>>("minutes"); // entries of Bertta Ky, in reading order
    QTest::addColumn<QString>("all");              // the status line's total of every entry
    QTest::addColumn<int>("selectedRows");         // the first rows, selected with the keyboard
    QTest::addColumn<QString>("selected");         // and their total
    // 2 147 483 648 minutes are 35 791 394 h 8 min: one minute past the
    // int range, which would wrap to its most negative value.
    QTest::newRow("one past the int range") << QList<qlonglong>{2147483647, 1} << QStringLiteral("35791394:08") << 2
                                           << QStringLiteral("35791394:08");
    // 4 294 967 295 minutes are 71 582 788 h 15 min; cut to 32 bits -1.
    QTest::newRow("past 32 bits") << QList<qlonglong>{2147483647, 2147483647, 1} << QStringLiteral("71582788:15") << 2
                                  << QStringLiteral("71582788:14");
}

// The totals of the status line, of all entries and of the selected ones,
// are summed as they are, however many minutes each entry holds.
void TestKronelDialog::totalsPastThirtyTwoBits()
{
    QFETCH(QList<qlonglong>, minutes);
    QFETCH(QString, all);
    QFETCH(int, selectedRows);
    QFETCH(QString, selected);
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    const QString folder = fixture.company->folder() + QStringLiteral("/suuret");
    QVERIFY(QDir().mkpath(folder));
    QByteArray content = header;
    for (qlonglong value : minutes)
        content += entry("bertta ky", "asennus", "3.3.2020 12.00", "3.3.2020 13.00", value);
    writeFile(folder + QStringLiteral("/a.krn"), content);
    fixture.registry->appSettings()->setValue(QStringLiteral("kronelDialog/directory"), folder);

    KronelDialog dialog(fixture.registry.get());
    QCOMPARE(dialog.model()->rowCount(), minutes.size());
    QCOMPARE(status(dialog), QStringLiteral("Kaikki yhteensä %1").arg(all));

    // Keyboard selection needs the dialog shown, active and with the table focused. Key clicks
    // sent before that could land on another widget.
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTableView *view = table(dialog);
    view->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
    // Ctrl+Home moves to the first cell. Each Shift+Down extends the selection by one cell in that
    // column, so the count of selected indexes equals the count of rows.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int row = 1; row < selectedRows; ++row)
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), selectedRows);
    QCOMPARE(status(dialog), QStringLiteral("Kaikki yhteensä %1. Valitut yhteensä %2").arg(all, selected));
    QVERIFY(m_answerer->messages().isEmpty());
}

void TestKronelDialog::invoiceTotalLimit_data()
{
    QTest::addColumn<QList<qlonglong>>("minutes"); // entries of Bertta Ky, all checked
    QTest::addColumn<QStringList>("workTypes");    // of each entry
    QTest::addColumn<int>("total");                // cents; -1 when the invoice is refused
    QTest::addColumn<int>("mode");                 // the detail mode of Bertta Ky
    const QStringList install{QStringLiteral("asennus")};
    // 40,00 € an hour, VAT 24 % added: 20 160 h give 999 936,00 €.
    QTest::newRow("below the limit") << QList<qlonglong>{1209600} << install << 99993600 << 0;
    // 120 minutes more, 20 162 h, give 1 000 035,20 € with VAT, and that invoice is refused.
    QTest::newRow("past the limit") << QList<qlonglong>{1209720} << install << -1 << 0;
    QTest::newRow("largest minutes") << QList<qlonglong>{2147483647} << install << -1 << 0;
    // Summed into one row of 71 582 788 h, past 32 bits, per product, per
    // month and per day (both entries are of one day).
    QTest::newRow("largest minutes twice") << QList<qlonglong>{2147483647, 2147483647} << (install + install) << -1
                                           << 0;
    QTest::newRow("largest minutes twice, per month")
        << QList<qlonglong>{2147483647, 2147483647} << (install + install) << -1 << 1;
    QTest::newRow("largest minutes twice, per day")
        << QList<qlonglong>{2147483647, 2147483647} << (install + install) << -1 << 2;
    // Rows past the int range either way, at 40,00 € and 50,00 € an hour:
    // cut to that range they would cancel out to -0,01 €.
    QTest::newRow("largest minutes both ways")
        << QList<qlonglong>{2147483647, -2147483647} << QStringList{QStringLiteral("asennus"), QStringLiteral("Suunnittelu")}
        << -1 << 0;
}

// The rows are summed as they are, however large: a total beyond what an
// invoice may hold is refused with its reason, not stored cut to a
// plausible amount.
void TestKronelDialog::invoiceTotalLimit()
{
    QFETCH(QList<qlonglong>, minutes);
    QFETCH(QStringList, workTypes);
    QFETCH(int, total);
    QFETCH(int, mode);
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    // The detail mode is stored for the Kronel name exactly as it is written in the file, "bertta
    // ky".
    fixture.registry->settings()->setProperty(QStringLiteral("kronel/details/0/key"), QStringLiteral("bertta ky"));
    fixture.registry->settings()->setProperty(QStringLiteral("kronel/details/0/value"), mode);
    const QString folder = fixture.company->folder() + QStringLiteral("/suuret");
    QVERIFY(QDir().mkpath(folder));
    QByteArray content = header;
    for (int i = 0; i < minutes.size(); ++i)
        content += entry("bertta ky", workTypes.at(i).toLatin1().constData(), "3.3.2020 12.00", "3.3.2020 13.00",
                         minutes.at(i));
    writeFile(folder + QStringLiteral("/a.krn"), content);
    fixture.registry->appSettings()->setValue(QStringLiteral("kronelDialog/directory"), folder);
    const QList<int> before = StoredInvoices::ids(fixture.registry.get());

    KronelDialog dialog(fixture.registry.get());
    // Every entry maps to Bertta Ky and to a product, so a refusal can come only from the total.
    QCOMPARE(dialog.model()->numberOfInvalidEntries(), 0);
    QCOMPARE(dialog.model()->data(dialog.model()->index(0, 7), Qt::EditRole).toInt(), mode);
    // A negative entry is read unchecked; here the user checks them all.
    table(dialog)->actions().at(2)->trigger();
    m_answerer->queueAnswer(QMessageBox::Yes);
    clickOk(dialog);
    const QList<int> after = StoredInvoices::ids(fixture.registry.get());
    if (total < 0) {
        // The question and then the refusal: two messages in all, with the refusal second.
        QCOMPARE(m_answerer->texts().size(), 2);
        QCOMPARE(m_answerer->texts().at(1), QStringLiteral("Laskujen luonti epäonnistui. Kronel-asiakkaan \"bertta ky\" "
                                                           "laskun loppusumma on liian suuri."));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(after, before);
        // Neither an invoice nor its rows are left behind, so the refusal comes before anything is
        // stored or is rolled back.
        QCOMPARE(StoredInvoices::itemCount(fixture.registry.get()), 0);
        return;
    }
    QCOMPARE(m_answerer->texts().size(), 1);
    QCOMPARE(after.size(), before.size() + 1);
    Invoice invoice;
    QVERIFY(StoredInvoices::fetch(fixture.query.get(), after.last(), &invoice));
    QCOMPARE(invoice.totalAmount, total);
    QCOMPARE(invoice.balance, total);
}

void TestKronelDialog::questions_data()
{
    // With 0, every Kronel name lacks either a customer or a checked entry. The question is asked
    // anyway, and Yes accepts the dialog without making an invoice.
    QTest::addColumn<int>("mapped"); // Kronel customers left with a customer
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none, Yes") << 0 << int(QMessageBox::Yes) << QStringLiteral("Tehdään 0 laskua. Haluatko jatkaa?")
                               << 0 << true;
    QTest::newRow("one, No") << 1 << int(QMessageBox::No) << QStringLiteral("Tehdään 1 lasku. Haluatko jatkaa?") << 0
                             << false;
    QTest::newRow("one, Yes") << 1 << int(QMessageBox::Yes) << QStringLiteral("Tehdään 1 lasku. Haluatko jatkaa?")
                              << 1 << true;
    QTest::newRow("two, No") << 2 << int(QMessageBox::No) << QStringLiteral("Tehdään 2 laskua. Haluatko jatkaa?") << 0
                             << false;
}

void TestKronelDialog::questions()
{
    QFETCH(int, mapped);
    QFETCH(int, answer);
    QFETCH(int, invoices);
    QFETCH(bool, accepted);
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    const int before = StoredInvoices::ids(fixture.registry.get()).size();
    KronelDialog dialog(fixture.registry.get());
    KronelTableModel *model = dialog.model();
    // Unchecked entries and unmapped names make no invoice.
    if (mapped < 2)
        model->setCustomer(rowOf(model, QStringLiteral("bertta ky"), QStringLiteral("asennus")), -1);
    if (mapped < 1) {
        for (int row = 0; row < model->rowCount(); ++row) {
            // Unchecking every Aakkonen entry leaves no entry that could make an invoice, since
            // Tuntematon Oy has no customer.
            if (model->entry(row)->sourceCustomerName == QLatin1String("Aakkonen Oy"))
                model->checkEntries(row, false);
        }
    }
    auto *itemText = dialog.findChild<QLineEdit *>(QStringLiteral("itemTextLineEdit"));
    itemText->setText(QStringLiteral("Kirjoitettu"));
    m_answerer->queueAnswer(QMessageBox::StandardButton(answer));
    clickOk(dialog);

    // value(0) gives an empty string when no message box came up, so a missing question fails this
    // compare rather than reading past the list.
    QTEST(m_answerer->texts().value(0), "question");
    // Only the question is shown: no message follows success, and none follows a No.
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()).size(), before + invoices);
    // No leaves the settings and the table untouched.
    QCOMPARE(fixture.registry->appSettings()->contains(QStringLiteral("kronelDialog/itemText")), accepted);
    QCOMPARE(fixture.registry->settings()->properties.contains(QStringLiteral("kronel/customers/0/key")), accepted);
    QCOMPARE(itemText->text(), QStringLiteral("Kirjoitettu"));
    QCOMPARE(model->rowCount(), 7);
}

void TestKronelDialog::failureLeavesNoInvoice()
{
    OPEN_FIXTURE(fixture);
    const QList<int> before = StoredInvoices::ids(fixture.registry.get());
    // The database refuses the invoice of the second customer.
    QVERIFY(StoredInvoices::refuseInvoicesOf(fixture.registry.get(), fixture.bertta, QStringLiteral("refuse_invoice")));

    KronelDialog dialog(fixture.registry.get());
    KronelTableModel *model = dialog.model();
    // Row 0 is one of Aakkonen's several entries, so both invoices are still attempted. The
    // unchecked row shows whether the table keeps its state after the failure.
    model->checkEntries(0, false);
    m_answerer->queueAnswer(QMessageBox::Yes);
    clickOk(dialog);

    // The question comes first, then the failure, whose text carries the database's reason.
    QCOMPARE(m_answerer->messages().size(), 2);
    const ModalAnswerer::Message failure = m_answerer->messages().at(1);
    QVERIFY2(failure.text.startsWith(QStringLiteral("Laskujen luonti epäonnistui. ")), qPrintable(failure.text));
    QVERIFY2(failure.text.contains(QStringLiteral("kielletty")), qPrintable(failure.text));
    QCOMPARE(failure.icon, QMessageBox::Critical);
    QCOMPARE(failure.title, QStringLiteral("Kronel-aineiston tuonti"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Neither the first customer's invoice nor its rows stay.
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()), before);
    QCOMPARE(StoredInvoices::itemCount(fixture.registry.get()), 0);
    // The table is as it was, and the mappings are saved all the same.
    QCOMPARE(model->rowCount(), 7);
    QCOMPARE(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(fixture.registry->settings()->property(QStringLiteral("kronel/customers/0/key")).toString(),
             QStringLiteral("Aakkonen Oy"));

    // Once the database takes it, OK again makes both.
    QVERIFY(StoredInvoices::dropRefusal(fixture.registry.get(), QStringLiteral("refuse_invoice")));
    m_answerer->queueAnswer(QMessageBox::Yes);
    clickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(StoredInvoices::ids(fixture.registry.get()).size(), before.size() + 2);
}

void TestKronelDialog::editingMappings()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    KronelDialog dialog(fixture.registry.get());
    KronelTableModel *model = dialog.model();
    const int unknown = rowOf(model, QStringLiteral("Tuntematon Oy"), QStringLiteral("Suunnittelu"));
    const int cleaning = rowOf(model, QStringLiteral("bertta ky"), QStringLiteral("Siivous"));

    // A customer number maps the name; every row of that name follows.
    QVERIFY(model->setData(model->index(unknown, 1), QStringLiteral("2")));
    QCOMPARE(model->data(model->index(unknown, 1)).toString(), QStringLiteral("Bertta Ky"));
    // One invalid row is left, the Siivous entry without a product.
    QCOMPARE(model->numberOfInvalidEntries(), 1);
    QCOMPARE(status(dialog), QStringLiteral("Kaikki yhteensä 5:01. Asiakasta tai tuotetta ei ole määritetty 1 riville"));
    // No such customer, or no number: the mapping goes.
    QVERIFY(model->setData(model->index(unknown, 1), QStringLiteral("99")));
    QVERIFY(model->data(model->index(unknown, 1)).isNull());
    QCOMPARE(model->numberOfInvalidEntries(), 2);
    // Text that is not a number removes Aakkonen's mapping. Rows 0 and 2 go blank, and the invalid
    // count becomes Aakkonen's 4 entries + Tuntematon + Siivous = 6.
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("x")));
    QCOMPARE(model->data(model->index(0, 1)).toString(), QString());
    QCOMPARE(model->data(model->index(2, 1)).toString(), QString());
    QCOMPARE(model->numberOfInvalidEntries(), 6);
    // The mapping is put back so that the product checks below start from a single invalid row.
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("1")));

    // A product number, exactly as written.
    QVERIFY(model->setData(model->index(cleaning, 3), QStringLiteral("p2")));
    QVERIFY(model->data(model->index(cleaning, 3)).isNull());
    QVERIFY(model->setData(model->index(cleaning, 3), QStringLiteral("P2")));
    QCOMPARE(model->data(model->index(cleaning, 3)).toString(), QStringLiteral("Asennus"));
    QCOMPARE(model->numberOfInvalidEntries(), 1);

    // Detail modes: 0 removes the stored one.
    QVERIFY(model->setData(model->index(0, 7), 2));
    QCOMPARE(model->data(model->index(2, 7)).toString(), QStringLiteral("Päivittäin"));
    model->saveMappings();
    Settings *settings = fixture.registry->settings();
    QCOMPARE(settings->property(QStringLiteral("kronel/details/0/value")).toInt(), 2);
    // Mode 0 is the default, so saving it removes the stored entry instead of keeping a 0.
    QVERIFY(model->setData(model->index(0, 7), 0));
    model->saveMappings();
    QVERIFY(!settings->properties.contains(QStringLiteral("kronel/details/0/key")));

    // Columns without an edit, rows outside the table.
    QVERIFY(!model->setData(model->index(0, 2), QStringLiteral("x")));
    // Only the edit role changes a mapping; a display-role write and a row past the table are
    // refused.
    QVERIFY(!model->setData(model->index(0, 1), QStringLiteral("2"), Qt::DisplayRole));
    QVERIFY(!model->setData(model->index(99, 1), QStringLiteral("2")));
    // The check column accepts a check state through setData, as a check-box click would set it.
    QVERIFY(model->setData(model->index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // The detail column offers the four modes.
    QCOMPARE(dialog.comboBoxItems(nullptr, QModelIndex()),
             (QStringList{"Ei erittelyä", "Kuukausittain", "Päivittäin", "Kaikki eriteltynä"}));
}

void TestKronelDialog::pickersFromKeys()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    KronelDialog dialog(fixture.registry.get());
    KronelTableModel *model = dialog.model();
    QTableView *view = table(dialog);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    const int unknown = rowOf(model, QStringLiteral("Tuntematon Oy"), QStringLiteral("Suunnittelu"));
    const int cleaning = rowOf(model, QStringLiteral("bertta ky"), QStringLiteral("Siivous"));

    // A letter in the work-type column opens nothing.
    view->setCurrentIndex(proxy->mapFromSource(model->index(unknown, 2)));
    QTest::keyClick(view, Qt::Key_B);
    QVERIFY(m_answerer->messages().isEmpty());
    QCOMPARE(model->entry(unknown)->customerId, -1);

    // A letter in the customer column opens the customer picker with it.
    QString phrase;
    // The picker is modal; the handler runs while it is open and sees the typed letter already in
    // its search field.
    m_answerer->queueHandler([&](QWidget *modal) {
        auto *picker = qobject_cast<CustomerDialog *>(modal);
        QVERIFY(picker);
        phrase = picker->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"))->text();
        picker->searchCustomer(QStringLiteral("Bertta"));
        picker->accept();
    });
    view->setCurrentIndex(proxy->mapFromSource(model->index(unknown, 1)));
    QTest::keyClick(view, Qt::Key_B);
    QCOMPARE(phrase, QStringLiteral("b"));
    QCOMPARE(model->entry(unknown)->customerId, fixture.bertta);

    // A rejected picker changes nothing.
    m_answerer->queueHandler([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    // Space on the customer column opens the picker again, and a rejected picker leaves the
    // mapping made just before.
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(model->entry(unknown)->customerId, fixture.bertta);

    // The product picker from the product column, by an apostrophe.
    m_answerer->queueHandler([&](QWidget *modal) {
        auto *picker = qobject_cast<ProductDialog *>(modal);
        QVERIFY(picker);
        picker->searchProduct(QStringLiteral("Suunnittelu"));
        picker->accept();
    });
    view->setCurrentIndex(proxy->mapFromSource(model->index(cleaning, 3)));
    // An apostrophe also opens a picker, here the product picker, because the current cell is in
    // the product column.
    QTest::keyClick(view, Qt::Key_Apostrophe);
    QCOMPARE(model->entry(cleaning)->productId, fixture.design);
    // Both gaps of the fixture are now filled, so there are no invalid rows and no other message
    // box was raised.
    QCOMPARE(model->numberOfInvalidEntries(), 0);
    QVERIFY(m_answerer->messages().isEmpty());
}

void TestKronelDialog::checkCommands()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    KronelDialog dialog(fixture.registry.get());
    KronelTableModel *model = dialog.model();
    QTableView *view = table(dialog);
    // The order is check, uncheck, check all, uncheck all; invoiceTotalLimit relies on the third
    // being check all.
    QCOMPARE(view->actions().size(), 4);
    QAction *check = view->actions().at(0);
    QAction *uncheck = view->actions().at(1);
    QAction *checkAll = view->actions().at(2);
    QAction *uncheckAll = view->actions().at(3);
    QCOMPARE(check->text(), QStringLiteral("Valitse"));
    QCOMPARE(uncheckAll->text(), QStringLiteral("Poista kaikki valinnat"));

    auto checkedRows = [model] {
        QList<int> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->entry(row)->checked)
                rows << row;
        }
        return rows;
    };
    // Sorted by minutes, the proxy's rows are not the model's.
    view->sortByColumn(6, Qt::AscendingOrder);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    view->selectionModel()->select(proxy->mapFromSource(model->index(0, 3)), QItemSelectionModel::Select);
    view->selectionModel()->select(proxy->mapFromSource(model->index(3, 6)), QItemSelectionModel::Select);
    // One selected cell in each of source rows 0 and 3 unchecks exactly those two rows.
    uncheck->trigger();
    QCOMPARE(checkedRows(), (QList<int>{1, 2, 4, 5, 6}));
    uncheckAll->trigger();
    QCOMPARE(checkedRows(), QList<int>());
    // Check acts on the same selection, so only rows 0 and 3 end up checked.
    check->trigger();
    QCOMPARE(checkedRows(), (QList<int>{0, 3}));
    checkAll->trigger();
    QCOMPARE(checkedRows().size(), 7);
}

void TestKronelDialog::mappingsInSettings()
{
    // An empty name's mapping hides none of the others, in memory and
    // after the record went through its stored text.
    Settings settings;
    const QMap<QString, int> map{{QString(), 5}, {QStringLiteral("B"), 2}, {QStringLiteral("a"), 3}};
    // The QMap gives the empty name first, but it is written last, at index 2, after "B" and "a".
    KronelTableModel::saveMapToSettings(&settings, QStringLiteral("kronel/customers/"), map);
    QCOMPARE(settings.property(QStringLiteral("kronel/customers/0/key")).toString(), QStringLiteral("B"));
    QCOMPARE(settings.property(QStringLiteral("kronel/customers/1/key")).toString(), QStringLiteral("a"));
    QCOMPARE(settings.property(QStringLiteral("kronel/customers/2/key")).toString(), QString());
    QCOMPARE(settings.property(QStringLiteral("kronel/customers/2/value")).toInt(), 5);
    Settings stored;
    // Turning the record into its stored text and back must give the same map, the empty key
    // included.
    stored.propertiesFromString(settings.propertiesToString());
    QCOMPARE(KronelTableModel::loadMapFromSettings(&stored, QStringLiteral("kronel/customers/")), map);

    // A list stored with the empty key first is read whole.
    Settings old;
    old.setProperty(QStringLiteral("kronel/products/0/key"), QString());
    old.setProperty(QStringLiteral("kronel/products/0/value"), 4);
    old.setProperty(QStringLiteral("kronel/products/1/key"), QStringLiteral("Asennus"));
    old.setProperty(QStringLiteral("kronel/products/1/value"), 7);
    old.setProperty(QStringLiteral("kronel/products/3/key"), QStringLiteral("irrallinen"));
    QCOMPARE(KronelTableModel::loadMapFromSettings(&old, QStringLiteral("kronel/products/")),
             (QMap<QString, int>{{QString(), 4}, {QStringLiteral("Asennus"), 7}}));

    // Writing a list removes a longer earlier one.
    KronelTableModel::saveMapToSettings(&old, QStringLiteral("kronel/products/"), {{QStringLiteral("x"), 1}});
    QCOMPARE(KronelTableModel::loadMapFromSettings(&old, QStringLiteral("kronel/products/")),
             (QMap<QString, int>{{QStringLiteral("x"), 1}}));
    QVERIFY(!old.properties.contains(QStringLiteral("kronel/products/3/key")));
}

void TestKronelDialog::settingsKept()
{
    Fixture fixture;
    QVERIFY(setUp(fixture, QStringLiteral("sqlite")));
    QSettings *settings = fixture.registry->appSettings();
    {
        KronelDialog dialog(fixture.registry.get());
        dialog.resize(900, 500);
        dialog.findChild<QLineEdit *>(QStringLiteral("itemTextLineEdit"))->setText(QStringLiteral("Konsultointi"));
        // The sort, the size and the item text are all set before Cancel, so the checks below show
        // that Cancel keeps them.
        table(dialog)->sortByColumn(6, Qt::DescendingOrder);
        // Maps model row 0's name, "Aakkonen Oy", to Bertta Ky, overriding the automatic match of
        // that name.
        dialog.model()->setCustomer(0, fixture.bertta);
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(settings->value(QStringLiteral("kronelDialog/itemText")).toString(), QStringLiteral("Konsultointi"));
    // Cancel also writes the mappings to the settings record, so the second dialog reads the
    // remapped name.
    QCOMPARE(fixture.registry->settings()->property(QStringLiteral("kronel/customers/0/value")).toInt(),
             fixture.bertta);

    KronelDialog dialog(fixture.registry.get());
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("itemTextLineEdit"))->text(), QStringLiteral("Konsultointi"));
    QCOMPARE(table(dialog)->horizontalHeader()->sortIndicatorSection(), 6);
    QCOMPARE(table(dialog)->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(dialog.size(), QSize(900, 500));
    // The stored mapping wins over the automatic match.
    QCOMPARE(dialog.model()->entry(0)->customerId, fixture.bertta);

    // Escape keeps them too.
    dialog.findChild<QLineEdit *>(QStringLiteral("itemTextLineEdit"))->setText(QStringLiteral("Muu"));
    // Escape rejects the dialog the way Cancel does, and the new item text is stored all the same.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(settings->value(QStringLiteral("kronelDialog/itemText")).toString(), QStringLiteral("Muu"));
}

QTEST_MAIN(TestKronelDialog)
#include "tst_kroneldialog.moc"
