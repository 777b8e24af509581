/*
 * Saves three customers and three products, writes a Kronel time-entry file into a folder of the
 * company and stores that folder and an item text in the app settings. It then screenshots the
 * import dialog with its first two rows selected. The registry is refreshed after the saves, and
 * the settings are written before KronelDialog is constructed. The table view is looked up and its
 * selection set before the dialog is shown and grabbed.
 */
#include "core/customer.h"
#include "core/product.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/qttranslation.h"
#include "gui/workflow/kroneldialog.h"
#include "tests/gui/support/shotcompany.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The Kronel import dialog with a folder of time entries, some of them
// without customer or product, on a real X server (run under xvfb-run),
// saved as a build artefact for a person to look at.
class ShotKronelDialog : public QObject
{
    Q_OBJECT

private slots:
    void entries();
};

void ShotKronelDialog::entries()
{
    ShotCompany shot;
    QVERIFY(shot.open());
    TestCompany &company = shot.company;
    Registry &registry = shot.registry;
    {
        std::unique_ptr<Query> query(registry.database()->query());
        const QStringList customers{"Kahvila Aamukaste", "Rakennus Oy Virtanen", "Tmi Laaksonen"};
        for (int i = 0; i < customers.size(); ++i) {
            Customer customer;
            customer.number = i + 1;
            customer.name = customers.at(i);
            QVERIFY(query->saveCustomer(&customer));
        }
        const QStringList products{"Suunnittelu", "Asennus", "Koulutus"};
        for (int i = 0; i < products.size(); ++i) {
            Product product;
            product.number = QString::number(100 + i);
            product.name = products.at(i);
            product.unitCode = QStringLiteral("h");
            product.amount = 650000;
            product.vatRate = 2550;
            product.vatExcluded = true;
            QVERIFY(query->saveProduct(&product));
        }
        // Loads the saved customers and products into the registry that the dialog is given.
        QVERIFY(registry.fetchCustomers(query.get()) && registry.fetchProducts(query.get()));
    }

    const QString folder = company.folder() + QStringLiteral("/kronel");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/marraskuu.krn"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Raw bytes: the header lines come before the entries, and the escaped characters stay single
    // bytes because no text codec is applied on write.
    QByteArray bytes("Kronel 3.2 - tuntikirjaukset\nAikav\xe4li 1.11.2026 - 30.11.2026\n\nKaikki asiakkaat\n\n");
    // Each entry holds customer, product, start, end and a fifth field equal to the span in
    // minutes; for example, 8.00 to 11.30 gives 210. The fourth entry's product and the sixth
    // entry's customer are not among those saved above.
    const char *entries[][5] = {
        {"Kahvila Aamukaste", "Suunnittelu", "2.11.2026 8.00", "2.11.2026 11.30", "210"},
        {"Kahvila Aamukaste", "Asennus", "3.11.2026 12.15", "3.11.2026 16.00", "225"},
        {"Rakennus Oy Virtanen", "Koulutus", "5.11.2026 9.00", "5.11.2026 12.00", "180"},
        {"Rakennus Oy Virtanen", "Matkat", "5.11.2026 12.00", "5.11.2026 13.05", "65"},
        {"Tmi Laaksonen", "Suunnittelu", "9.11.2026 8.30", "9.11.2026 10.00", "90"},
        {"Ravintola M\xe4kel\xe4", "Asennus", "10.11.2026 13.00", "10.11.2026 14.45", "105"},
        {"Tmi Laaksonen", "Asennus", "12.11.2026 8.00", "12.11.2026 9.15", "75"}};
    // Fields are joined by tabs, and every entry ends with a newline.
    for (const auto &entry : entries)
        bytes += QByteArray(entry[0]) + '\t' + entry[1] + '\t' + entry[2] + '\t' + entry[3] + '\t' + entry[4] + '\n';
    file.write(bytes);
    file.close();
    registry.appSettings()->setValue(QStringLiteral("kronelDialog/directory"), folder);
    // Both values are stored before the dialog is constructed below.
    registry.appSettings()->setValue(QStringLiteral("kronelDialog/itemText"), QStringLiteral("Työtunnit marraskuu"));

    KronelDialog dialog(&registry);
    // Found by object name, so renaming the view in the dialog breaks this lookup.
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("entryTableView"));
    // Selects the cells of rows 0 and 1 across columns 0 to 7 before showing, so the screenshot
    // shows two highlighted rows.
    table->selectionModel()->select(QItemSelection(table->model()->index(0, 0), table->model()->index(1, 7)),
                                    QItemSelectionModel::Select);
    // Wide enough for every column; the window opens at 800 x 450.
    dialog.resize(1000, 450);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(400);
    QVERIFY(ShotCompany::save(&dialog, QStringLiteral("kroneldialog.png")));
    dialog.reject();
}

QTEST_MAIN(ShotKronelDialog)
#include "shot_kroneldialog.moc"
